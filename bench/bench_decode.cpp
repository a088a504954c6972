// Records per second through the frame decoder and the bus statistics (per identifier and
// per signal), for a cluster of 30 frames and 400 signals, and the memory the per-signal
// figures take.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_report.h"
#include "cluster/ldf_convert.h"
#include "ldf/ldf.h"
#include "lin/lin_rules.h"
#include "monitor/bus_statistics.h"

using namespace tarvek;

namespace {

constexpr int frame_count = 30;
constexpr int signal_count = 400;
constexpr std::size_t record_count = 3'000'000;

std::size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// 30 eight-byte frames; the first ten hold 14 signals, the others 13 (400 in all): one byte
// then four-bit signals, across byte edges where the sizes fall so. Encodings in turn:
// logical on/off, physical with a logical "not available", none.
std::string cluster_text() {
    std::string signals, frames, reps_logical, reps_physical;
    int next = 0;
    for (int f = 0; f < frame_count; ++f) {
        const int in_frame = f < 10 ? 14 : 13;
        frames += "  F" + std::to_string(f) + ": " + std::to_string(f) + ", Slave, 8 {";
        unsigned offset = 0;
        for (int k = 0; k < in_frame; ++k, ++next) {
            const unsigned size = k == 0 ? 8 : (f < 10 ? 4 : (k == 1 ? 8 : 4));
            const std::string name = "S" + std::to_string(next);
            signals += "  " + name + ": " + std::to_string(size) + ", 0, Slave, M;\n";
            frames += " " + name + ", " + std::to_string(offset) + ";";
            offset += size;
            if (next % 3 == 0) reps_logical += (reps_logical.empty() ? "" : ", ") + name;
            if (next % 3 == 1) reps_physical += (reps_physical.empty() ? "" : ", ") + name;
        }
        frames += " }\n";
    }
    return "LIN_description_file;\nLIN_protocol_version = \"2.1\";\n"
           "LIN_language_version = \"2.1\";\nLIN_speed = 19.2 kbps;\n"
           "Nodes { Master: M, 10 ms, 0.1 ms; Slaves: Slave; }\n"
           "Signals {\n" +
           signals + "}\nFrames {\n" + frames +
           "}\nSignal_encoding_types {\n"
           "  OnOff { logical_value, 0, \"Off\"; logical_value, 1, \"On\"; }\n"
           "  Temp { physical_value, 0, 250, 0.5, -40, \"degC\";"
           " logical_value, 255, \"Not available\"; }\n"
           "}\nSignal_representation {\n  OnOff: " +
           reps_logical + ";\n  Temp: " + reps_physical + ";\n}\n";
}

std::vector<LinFrameRecord> make_records(std::size_t n) {
    std::vector<LinFrameRecord> records(n);
    std::mt19937 random(7);
    for (std::size_t i = 0; i < n; ++i) {
        LinFrameRecord& r = records[i];
        const auto id = static_cast<std::uint8_t>(i % frame_count);
        r.port = 1;
        r.header[1] = sync_byte;
        r.header[2] = protected_id(id);
        r.state = FrameState::ok;
        r.data_length = 8;
        for (int b = 0; b < 8; ++b)
            r.data[b] = static_cast<std::uint8_t>(random());
        r.data[8] = enhanced_checksum(r.header[2], std::span(r.data, 8));
        r.checksum_model = ChecksumModel::enhanced;
        r.time_stamp = static_cast<std::int64_t>(i) * 5'000; // a frame every 5 ms, in us
    }
    return records;
}

} // namespace

int main() {
    const auto file = ldf::LDF::from_text(cluster_text(), "bench.ldf");
    const RuntimeTables tables = convert_ldf(*file);
    std::size_t placed = 0;
    for (const RtFrame& f : tables.frames)
        placed += f.signals.size();
    if (file->error_count() > 0 || tables.frames.size() < frame_count || placed != signal_count) {
        std::fprintf(stderr, "the benchmark cluster did not convert: %zu errors, %zu signals\n",
                     static_cast<std::size_t>(file->error_count()), placed);
        return 1;
    }
    const std::vector<LinFrameRecord> records = make_records(record_count);

    const std::size_t heap_before = heap_in_use();
    auto stats = std::make_unique<BusStatistics>(tables);
    const std::size_t heap_after = heap_in_use();

    std::uint64_t checksum = 0; // keeps the decoding from being optimised away
    const auto start = std::chrono::steady_clock::now();
    for (const LinFrameRecord& r : records) {
        const DecodedFrame& d = stats->add(r, static_cast<double>(r.time_stamp) / 1e6);
        checksum += d.signals.empty() ? 0 : d.signals.back().reading.raw;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::uint64_t counted = 0;
    for (int s = 0; s < signal_count; ++s)
        counted += stats->signals().at(s).count;
    if (stats->identifiers().total() != record_count || counted == 0) {
        std::fprintf(stderr, "the statistics did not count the records\n");
        return 1;
    }
    std::printf("records: %zu, frames: %zu, signals: %d, signal receptions: %llu, %.3f s (%llu)\n",
                record_count, tables.frames.size(), signal_count,
                static_cast<unsigned long long>(counted), seconds,
                static_cast<unsigned long long>(checksum % 1000));
    bench::print_figure("decode_statistics_throughput",
                        seconds > 0 ? static_cast<double>(record_count) / seconds
                                    : bench::not_measured,
                        "records/s", bench::Goal::at_least, 1'000'000, 0);
    const double per_signal = static_cast<double>(stats->signals().memory_bytes()) / signal_count;
    bench::print_info("signal_statistics_memory", per_signal, "bytes/signal", 1);
    bench::print_info("bus_statistics_heap", static_cast<double>(heap_after - heap_before) / 1024.0,
                      "KiB", 1);
    return 0;
}
