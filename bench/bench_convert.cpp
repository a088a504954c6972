// The text writers end to end, as `tarvek-cli` runs them: a pcapng of the demo cluster's
// frames converted to CSV and to JSON lines (records per second), and its signals exported
// in long form through the demo's description file (samples per second). The capture is
// written to a temporary folder first and read back from the page cache, so the figures are
// the command's own speed, not the disk's. Then the wall time of one export of 10 M frames
// to CSV. One thread throughout.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_report.h"
#include "capture/pcapng_writer.h"
#include "cli/commands.h"
#include "lin/lin_rules.h"

using namespace tarvek;

namespace {

namespace fs = std::filesystem;

constexpr int runs = 3;

// The demo's schedule: the body controller's command and the three answers, every 10 ms.
LinFrameRecord demo_frame(std::uint64_t n) {
    static constexpr std::uint8_t ids[] = {0x10, 0x20, 0x21, 0x30};
    static constexpr std::uint8_t lengths[] = {4, 3, 2, 5};
    LinFrameRecord r;
    const std::size_t slot = n % 4;
    r.port = 1;
    r.header[1] = sync_byte;
    r.header[2] = protected_id(ids[slot]);
    r.data_length = lengths[slot];
    for (int i = 0; i < r.data_length; ++i)
        r.data[i] = static_cast<std::uint8_t>((n * 37) >> (i * 2));
    r.data[r.data_length] = enhanced_checksum(r.header[2], std::span(r.data, r.data_length));
    r.checksum_model = ChecksumModel::enhanced;
    return r;
}

std::size_t line_count(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    std::size_t count = 0;
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        const auto got = static_cast<std::size_t>(in.gcount());
        count += static_cast<std::size_t>(std::count(block.data(), block.data() + got, '\n'));
    }
    return count;
}

// Median rate of `runs` runs of the command, in lines of output (less `header_lines`) per
// second; not measured when a run fails.
double rate(const std::vector<std::string>& args, const fs::path& out, std::size_t header_lines) {
    std::vector<double> rates;
    for (int run = 0; run < runs; ++run) {
        fs::remove(out);
        std::istringstream in;
        std::ostringstream text, err;
        const auto start = std::chrono::steady_clock::now();
        const int code = cli::run_cli(args, {in, text, err});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (code != 0) {
            std::fprintf(stderr, "%s failed (exit %d): %s\n", args[0].c_str(), code,
                         err.str().c_str());
            return bench::not_measured;
        }
        const std::size_t lines = line_count(out) - header_lines;
        rates.push_back(static_cast<double>(lines) / seconds);
    }
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

bool write_capture(const std::string& path, std::uint64_t records) {
    PcapngWriter writer(std::fopen(path.c_str(), "wb"), 1'798'621'200'000'000);
    for (std::uint64_t n = 0; n < records; ++n)
        if (!writer.write(demo_frame(n), static_cast<double>(n) * 0.0025)) return false;
    return writer.finish();
}

// Wall seconds of one export of `frames` frames to CSV; not measured when it fails.
double export_seconds(const fs::path& dir, const std::string& ldf, std::uint64_t frames) {
    const std::string capture = (dir / "long.pcapng").string();
    const fs::path csv = dir / "long.csv";
    if (!write_capture(capture, frames)) return bench::not_measured;
    std::istringstream in;
    std::ostringstream text, err;
    const auto start = std::chrono::steady_clock::now();
    const int code = cli::run_cli(
        {"export", "--signals", "--ldf", ldf, capture, "-o", csv.string()}, {in, text, err});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove(capture);
    fs::remove(csv);
    return code == 0 ? seconds : bench::not_measured;
}

} // namespace

int main(int argc, char** argv) {
    // An optional number of records, for a quick run; then the frames of the long export.
    const std::uint64_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 4'000'000;
    const std::uint64_t long_frames = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10'000'000;
    const fs::path dir =
        fs::temp_directory_path() / ("tarvek-bench-convert-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string capture = (dir / "demo.pcapng").string();
    if (!write_capture(capture, records)) {
        std::fprintf(stderr, "cannot write %s\n", capture.c_str());
        fs::remove_all(dir);
        return 1;
    }
    const std::string ldf = TARVEK_SOURCE_DIR "/examples/demo.ldf";
    const fs::path csv = dir / "out.csv";
    const fs::path jsonl = dir / "out.jsonl";
    const double to_csv = rate({"convert", capture, csv.string()}, csv, 1);
    const double to_jsonl = rate({"convert", capture, jsonl.string()}, jsonl, 0);
    const double export_csv =
        rate({"export", "--signals", "--ldf", ldf, capture, "-o", csv.string()}, csv, 1);
    const double export_jsonl =
        rate({"export", "--signals", "--ldf", ldf, capture, "-o", jsonl.string()}, jsonl, 0);
    fs::remove(capture);
    // The whole export of a long capture, on this one thread.
    const double long_s = export_seconds(dir, ldf, long_frames);
    fs::remove_all(dir);
    std::printf("%llu records of the demo cluster; median of %d runs\n",
                static_cast<unsigned long long>(records), runs);
    using bench::Goal;
    bench::print_figure("convert_csv_throughput", to_csv / 1e6, "M records/s", Goal::at_least, 6,
                        2);
    bench::print_figure("convert_jsonl_throughput", to_jsonl / 1e6, "M records/s", Goal::at_least,
                        6, 2);
    bench::print_figure("export_signals_csv_throughput", export_csv / 1e6, "M samples/s",
                        Goal::at_least, 6, 2);
    bench::print_figure("export_signals_jsonl_throughput", export_jsonl / 1e6, "M samples/s",
                        Goal::at_least, 6, 2);
    const std::string long_name =
        "export_signals_" + std::to_string(long_frames / 1'000'000) + "M_frames_wall";
    bench::print_figure(long_name.c_str(), long_s, "s", Goal::at_most, 5, 2);
    return 0;
}
