// The main window's own CPU while the bus carries 1,000 frames/s: user+sys time of the
// window thread per second of traffic, offscreen, for the log following the newest row (alone,
// with the Test dialog open beside it, and with rows marked), the log scrolled up, and the
// table; then with the demo's description file open, the decoded log (names and signals of the
// rows on screen) and the signal view; then four buses at once, each at 1,000 frames/s, merged
// into the one log and the table per port.
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/demo_profile.h"
#include "app/port_list.h"
#include "app/profile.h"
#include "bench_report.h"
#include "bench_window.h"
#include "device/open_device.h"
#include "gui/lin_bus_test.h"
#include "gui/marker_panel.h"
#include "gui/monitor_list_box.h"
#include "gui/monitor_models.h"
#include "gui/tarvek_dlg.h"
#include "lin/lin_rules.h"

using namespace tarvek;

namespace {

constexpr int frames_per_second = 1000;
constexpr int seconds_per_case = 4;

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

LinFrameRecord make_record(std::uint64_t i, std::int64_t stamp, std::uint8_t port = 1) {
    LinFrameRecord r = bench::busy_bus_frame(i);
    r.port = port;
    r.state = i % 97 == 0 ? FrameState::checksum : FrameState::ok;
    r.time_stamp = stamp;
    return r;
}

// Feeds the receive queue of every open port at the bus rate, as each receive thread would,
// for the given time; returns the window thread's CPU share in percent of one core.
double window_cpu_pct(CTarvekDlg& window) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> feeders;
    for (const TransceiverHost::OpenPort& port : window.open_ports()) {
        RecordQueue& queue = window.transceiver_on(port.number)->queue();
        feeders.emplace_back([&stop, &queue, number = port.number] {
            const auto period = std::chrono::microseconds(1'000'000 / frames_per_second);
            auto next = std::chrono::steady_clock::now();
            std::uint64_t i = 0;
            while (!stop.load()) {
                queue.push(make_record(i++, SteadyClock::instance().now(), number));
                next += period;
                std::this_thread::sleep_until(next);
            }
        });
    }
    const auto wall_start = std::chrono::steady_clock::now();
    const double cpu_start = thread_cpu_seconds();
    // A loop of its own: quitting the application would close the window.
    QEventLoop loop;
    QTimer::singleShot(seconds_per_case * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = thread_cpu_seconds() - cpu_start;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    stop.store(true);
    for (std::thread& feeder : feeders)
        feeder.join();
    return 100.0 * cpu / wall;
}

} // namespace

int main(int argc, char** argv) {
    bench::use_offscreen_platform();
    QApplication app(argc, argv);
    const auto made = bench::make_window_profile();
    if (!made) return 1;
    double following = bench::not_measured;
    double following_tool = bench::not_measured;
    double following_marked = bench::not_measured;
    double scrolled = bench::not_measured;
    double table = bench::not_measured;
    double decoded_log = bench::not_measured;
    double signal_view = bench::not_measured;
    {
        Profile profile(made->profile.string());
        CTarvekDlg window(profile, standard_device_opener());
        window.resize(1120, 640);
        window.show();
        window.initialise();
        if (!window.transceiver() || !window.transceiver()->port_open()) {
            std::fprintf(stderr, "the virtual bus did not open\n");
            return 1;
        }
        following = window_cpu_pct(window);
        // A tool beside the log, as LIN > Test opens it: the window goes on following.
        LinBusTest* tool = window.open_test();
        following_tool = window_cpu_pct(window);
        tool->close();
        // Markers on rows spread over the log: every row painted asks whether it has one.
        for (int row = 0; row < window.log_model()->rowCount(); row += 40) {
            window.log_view()->show_row(row);
            window.markers()->toggle_current();
        }
        window.log_view()->follow();
        following_marked = window_cpu_pct(window);
        window.log_view()->verticalScrollBar()->setValue(100);
        scrolled = window_cpu_pct(window);
        window.set_table_shown(true);
        table = window_cpu_pct(window);
        window.set_table_shown(false);
        window.log_view()->follow();
        if (window.open_description_file(QStringLiteral(TARVEK_SOURCE_DIR "/examples/demo.ldf"))) {
            decoded_log = window_cpu_pct(window);
            window.set_signals_shown(true);
            signal_view = window_cpu_pct(window);
        }
        std::printf("records held: %zu\n", window.monitor().log().size());
    }
    double four_log = bench::not_measured;
    double four_table = bench::not_measured;
    {
        // COM2..COM4 on empty virtual buses beside the main one.
        Profile profile(made->profile.string());
        for (const char* port : {"COM2", "COM3", "COM4"}) {
            profile.set_string(device_section, port, "virtual");
            profile.set_string(ports_section, port, "on");
        }
        CTarvekDlg window(profile, standard_device_opener());
        window.resize(1120, 640);
        window.show();
        window.initialise();
        if (window.open_ports().size() == 4) {
            four_log = window_cpu_pct(window);
            window.set_table_shown(true);
            four_table = window_cpu_pct(window);
            std::printf("records held with four ports: %zu, table rows: %zu\n",
                        window.monitor().log().size(), window.monitor().table_size());
        } else {
            std::fprintf(stderr, "the four virtual buses did not open\n");
        }
    }
    std::filesystem::remove_all(made->dir);
    bench::print_figure("gui_cpu_log_following", following, "% of a core", bench::Goal::at_most,
                        10.0);
    bench::print_figure("gui_cpu_log_following_test_dialog_open", following_tool, "% of a core",
                        bench::Goal::at_most, 10.0);
    bench::print_figure("gui_cpu_log_following_marked", following_marked, "% of a core",
                        bench::Goal::at_most, 10.0);
    bench::print_figure("gui_cpu_log_scrolled_up", scrolled, "% of a core", bench::Goal::at_most,
                        10.0);
    bench::print_figure("gui_cpu_table", table, "% of a core", bench::Goal::at_most, 10.0);
    bench::print_figure("gui_cpu_decoded_log", decoded_log, "% of a core", bench::Goal::at_most,
                        10.0);
    bench::print_figure("gui_cpu_signal_view", signal_view, "% of a core", bench::Goal::at_most,
                        10.0);
    bench::print_figure("gui_cpu_four_ports_log", four_log, "% of a core", bench::Goal::at_most,
                        10.0);
    bench::print_figure("gui_cpu_four_ports_table", four_table, "% of a core", bench::Goal::at_most,
                        10.0);
    return 0;
}
