// Read rate of the capture reader on a 1 GB pcapng of LIN frames, and the peak memory of
// the process while it reads: a capture of any length is read through a fixed window, never
// whole. The file is written to a temporary folder first (through the export writer, as a
// recording would make it) and removed afterwards; it is read back from the page cache, so
// the figure is the reader's own speed, not the disk's. Then the capture is opened into the
// monitor views as the window does, and the memory beyond the log's own is measured.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_report.h"
#include "capture/capture_feed.h"
#include "capture/capture_reader.h"
#include "capture/pcapng_writer.h"
#include "lin/lin_rules.h"
#include "monitor/monitor_views.h"

namespace {

namespace fs = std::filesystem;

// Peak resident memory of the process so far, in MB.
double peak_rss_mb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return tarvek::bench::not_measured;
}

// A frame as a busy bus carries them: identifiers round the table, 2 to 8 data bytes.
tarvek::LinFrameRecord frame(std::uint64_t n) {
    tarvek::LinFrameRecord r;
    const std::uint8_t id = static_cast<std::uint8_t>(n % 60);
    r.header[1] = tarvek::sync_byte;
    r.header[2] = tarvek::protected_id(id);
    r.data_length = static_cast<std::uint8_t>(2 + n % 7);
    for (int i = 0; i < r.data_length; ++i)
        r.data[i] = static_cast<std::uint8_t>(n >> (i * 3));
    r.data[r.data_length] =
        tarvek::enhanced_checksum(r.header[2], std::span(r.data, r.data_length));
    r.checksum_model = tarvek::ChecksumModel::enhanced;
    return r;
}

} // namespace

int main(int argc, char** argv) {
    // An optional size in MB, for a quick run; the target is stated for 1 GB.
    const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const fs::path dir =
        fs::temp_directory_path() / ("tarvek-bench-capture-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "bus.pcapng").string();
    {
        tarvek::PcapngWriter writer(std::fopen(path.c_str(), "wb"), 1'798'621'200'000'000);
        const std::uint64_t bytes = megabytes << 20;
        std::uint64_t n = 0;
        // An enhanced packet block of a frame is 44 to 48 bytes; check the size now and then.
        while (n % 65536 != 0 || fs::file_size(path) < bytes) {
            if (!writer.write(frame(n), static_cast<double>(n) * 0.0005)) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                fs::remove_all(dir);
                return 1;
            }
            ++n;
        }
        writer.finish();
    }
    const double size_mb = static_cast<double>(fs::file_size(path)) / (1 << 20);
    const double before_mb = peak_rss_mb();

    std::string error;
    const auto start = std::chrono::steady_clock::now();
    auto reader = tarvek::open_capture(path, tarvek::CaptureFormat::unknown, error);
    std::uint64_t records = 0;
    std::uint64_t check = 0;
    tarvek::CaptureRecord record;
    while (reader && reader->next(record)) {
        ++records;
        check += record.record.data[0];
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool clean = reader && reader->error().empty();
    const double read_peak_mb = peak_rss_mb();
    if (!clean) {
        fs::remove_all(dir);
        std::fprintf(stderr, "reading failed: %s\n",
                     reader ? reader->error().c_str() : error.c_str());
        return 1;
    }

    // Opening it in the window: batches through the feed into the views, as File > Open
    // capture does. The log holds every record (80 bytes each); the file itself is never
    // held, so the peak stays near the log's own size.
    tarvek::MonitorViews views(1'000'000'000);
    {
        tarvek::CaptureFeed feed(tarvek::open_capture(path, tarvek::CaptureFormat::unknown, error),
                                 1'000'000'000, 0);
        std::vector<tarvek::TraceEntry> batch;
        while (batch.clear(), feed.read(batch, 16384) > 0)
            views.commit(batch);
    }
    const double log_mb = static_cast<double>(views.log().memory_bytes()) / (1 << 20);
    const double open_peak_mb = peak_rss_mb();
    fs::remove_all(dir);
    std::printf("read %.0f MB, %llu records in %.3f s (data check %llu)\n", size_mb,
                static_cast<unsigned long long>(records), seconds,
                static_cast<unsigned long long>(check));
    using tarvek::bench::Goal;
    tarvek::bench::print_figure("capture_read_throughput", size_mb / seconds, "MB/s",
                                Goal::at_least, 200);
    tarvek::bench::print_info("capture_read_records", static_cast<double>(records) / seconds / 1e6,
                              "M records/s", 2);
    tarvek::bench::print_info("capture_peak_memory_before_reading", before_mb, "MB");
    tarvek::bench::print_figure("capture_read_peak_memory", read_peak_mb, "MB", Goal::at_most, 64);
    tarvek::bench::print_info("capture_open_log_memory", log_mb, "MB");
    tarvek::bench::print_info("capture_open_peak_memory", open_peak_mb, "MB");
    // What opening costs beyond the log itself: the file is not held a second time.
    tarvek::bench::print_figure("capture_open_overhead", open_peak_mb - log_mb, "MB", Goal::at_most,
                                64);
    return 0;
}
