// File > Open capture in the main window, offscreen: the wall time from the click to the last
// record in the log, for a capture as long as the window's log limit (5 M records) and for
// one twice as long, of which the log keeps the newest records and drops the oldest in blocks.
// Opening must stay linear in the length of the capture.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/demo_profile.h"
#include "app/profile.h"
#include "app/startup_settings.h"
#include "bench_report.h"
#include "bench_window.h"
#include "capture/pcapng_writer.h"
#include "device/open_device.h"
#include "gui/capture_open.h"
#include "gui/tarvek_dlg.h"
#include "lin/lin_rules.h"

using namespace tarvek;

namespace {

bool write_capture(const std::string& path, std::uint64_t records) {
    PcapngWriter writer(std::fopen(path.c_str(), "wb"), 1'798'621'200'000'000);
    for (std::uint64_t n = 0; n < records; ++n)
        if (!writer.write(bench::busy_bus_frame(n), static_cast<double>(n) * 0.001)) return false;
    return writer.finish();
}

// Seconds from opening the capture to its last record shown; not measured on a failure.
double open_seconds(CTarvekDlg& window, const std::string& path, std::uint64_t records) {
    const auto start = std::chrono::steady_clock::now();
    CaptureOpen* open = window.open_capture(QString::fromStdString(path));
    if (!open) return bench::not_measured;
    while (open->step())
        QApplication::processEvents();
    QApplication::processEvents();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto held = window.monitor().log().size();
    std::printf("opened %llu records in %.2f s, the log holds %zu\n",
                static_cast<unsigned long long>(records), seconds, held);
    // Past the limit the oldest records go in blocks: the log holds nearly the limit.
    const bool whole = records <= default_log_limit
                           ? held == records
                           : held <= default_log_limit && held >= default_log_limit * 99 / 100;
    return whole ? seconds : bench::not_measured;
}

} // namespace

int main(int argc, char** argv) {
    bench::use_offscreen_platform();
    QApplication app(argc, argv);
    const auto made = bench::make_window_profile();
    if (!made) return 1;
    const std::uint64_t limit = default_log_limit;
    const std::string at_limit = (made->dir / "limit.pcapng").string();
    const std::string twice = (made->dir / "twice.pcapng").string();
    double limit_s = bench::not_measured;
    double twice_s = bench::not_measured;
    if (write_capture(at_limit, limit) && write_capture(twice, 2 * limit)) {
        Profile profile(made->profile.string());
        CTarvekDlg window(profile, standard_device_opener());
        window.resize(1120, 640);
        window.show();
        window.initialise();
        limit_s = open_seconds(window, at_limit, limit);
        twice_s = open_seconds(window, twice, 2 * limit);
    } else {
        std::fprintf(stderr, "cannot write the captures in %s\n", made->dir.c_str());
    }
    std::filesystem::remove_all(made->dir);
    bench::print_info("gui_open_capture_5M_records", limit_s, "s", 2);
    bench::print_figure("gui_open_capture_10M_records", twice_s, "s", bench::Goal::at_most, 2.5, 2);
    return 0;
}
