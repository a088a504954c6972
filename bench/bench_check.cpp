// Rate of the conformance check over a large pcapng of the demo cluster: the capture is read
// through the capture reader and every record checked against the description file, as
// `tarvek-cli check` does. The file (1 GB, or the size in MB given as the argument) is written
// to a temporary folder first and removed afterwards; it is read back from the page cache, so
// the figure is the reader's and the check's own speed, not the disk's.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_report.h"
#include "capture/capture_reader.h"
#include "capture/pcapng_writer.h"
#include "cluster/ldf_convert.h"
#include "ldf/ldf.h"
#include "lin/frame_timing.h"
#include "lin/lin_rules.h"
#include "monitor/conformance_check.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvek;

// The demo's nodes' answers, by slot of its table "Normal".
struct Slot {
    std::uint8_t id;
    std::vector<std::uint8_t> data;
    double delay_s;
};
const std::vector<Slot> normal = {{0x10, {0xe0, 0xf8, 0x80, 0xff}, 0.010},
                                  {0x20, {0x00, 0xfd, 0x00}, 0.010},
                                  {0x21, {0xc8, 0xfd}, 0.010},
                                  {0x30, {0x0c, 0xc4, 0x09, 0xfe, 0x00}, 0.020}};

LinFrameRecord record(const Slot& slot, std::uint64_t n) {
    LinFrameRecord r;
    r.header[1] = sync_byte;
    r.header[2] = protected_id(slot.id);
    r.data_length = static_cast<std::uint8_t>(slot.data.size());
    std::copy(slot.data.begin(), slot.data.end(), r.data);
    r.data[r.data_length] = enhanced_checksum(r.header[2], std::span(r.data, r.data_length));
    r.checksum_model = ChecksumModel::enhanced;
    // Now and then a spoilt checksum, so findings are made and printed on the way.
    if (n % 10'007 == 0) {
        r.data[r.data_length] ^= 0x01;
        r.state = FrameState::timeout;
        r.checksum_model = ChecksumModel::unknown;
    }
    return r;
}

} // namespace

int main(int argc, char** argv) {
    const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const fs::path dir =
        fs::temp_directory_path() / ("tarvek-bench-check-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "bus.pcapng").string();
    {
        PcapngWriter writer(std::fopen(path.c_str(), "wb"), 1'798'621'200'000'000);
        const std::uint64_t bytes = megabytes << 20;
        double start = 0;
        std::uint64_t n = 0;
        while (n % 65536 != 0 || fs::file_size(path) < bytes) {
            const Slot& slot = normal[n % normal.size()];
            const double end =
                start + nominal_frame_bits(static_cast<unsigned>(slot.data.size())) / 19200.0 +
                static_cast<double>(n * 7919 % 7) * 1e-6;
            if (!writer.write(record(slot, n), end)) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                fs::remove_all(dir);
                return 1;
            }
            start += slot.delay_s;
            ++n;
        }
        writer.finish();
    }
    const double size_mb = static_cast<double>(fs::file_size(path)) / (1 << 20);

    const ldf::LDF file(TARVEK_SOURCE_DIR "/examples/demo.ldf", false);
    const RuntimeTables tables = convert_ldf(file);
    std::uint64_t findings = 0;
    const auto begin = std::chrono::steady_clock::now();
    std::string error;
    auto reader = open_capture(path, CaptureFormat::unknown, error);
    ConformanceCheck check(tables, check_rules(file, tables), {},
                           [&](const Finding&) { ++findings; });
    CaptureEntries entries;
    CaptureRecord r;
    while (reader && reader->next(r))
        check.add(entries(r));
    check.finish();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const bool clean = reader && reader->error().empty();
    fs::remove_all(dir);
    if (!clean) {
        std::fprintf(stderr, "reading failed: %s\n",
                     reader ? reader->error().c_str() : error.c_str());
        return 1;
    }
    const CheckSummary summary = check.summary();
    std::printf("checked %.0f MB, %llu frames in %.3f s: %llu findings, table %s\n", size_mb,
                static_cast<unsigned long long>(summary.frames), seconds,
                static_cast<unsigned long long>(findings),
                summary.schedule >= 0
                    ? tables.schedules[static_cast<std::size_t>(summary.schedule)].name.c_str()
                    : "none");
    using bench::Goal;
    bench::print_figure("check_throughput", size_mb / seconds, "MB/s", Goal::at_least, 200);
    bench::print_info("check_records", static_cast<double>(summary.frames) / seconds / 1e6,
                      "M records/s", 2);
    return 0;
}
