// Runs a 10 ms schedule on the virtual bus in real time, first on an idle machine and then with
// every core kept busy by threads of this benchmark, and reports how late each slot's send
// starts against its deadline, the drift of the slot grid and the slot thread's processor time.
// The drift is measured at the device, on the clock, against the 10 ms grid of the schedule,
// so that it holds even if the run's own deadlines went wrong.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "device/open_device.h"
#include "lin/transceiver_lin.h"
#include "run/schedule_run.h"

using namespace tarvek;
using tarvek::bench::Goal;

namespace {

struct Figures {
    double p50 = 0, p99 = 0, max = 0, drift = bench::not_measured, shift = 0, cpu_pct = 0;
};

constexpr std::int64_t slot_ns = 10'000'000;

// The device as the transceiver sees it, noting when each frame's bytes are handed over: one
// write a slot, a fixed time after the break.
class StampingDevice final : public Device {
  public:
    explicit StampingDevice(std::unique_ptr<Device> inner) : inner_(std::move(inner)) {}

    std::vector<std::int64_t> take_stamps() {
        std::lock_guard lock(mutex_);
        return std::move(stamps_);
    }

    ReadStatus read(std::vector<RxByte>& out, int timeout_ms) override {
        return inner_->read(out, timeout_ms);
    }
    bool write(std::span<const std::uint8_t> bytes) override {
        {
            std::lock_guard lock(mutex_);
            stamps_.push_back(SteadyClock::instance().now());
        }
        return inner_->write(bytes);
    }
    void set_break(bool on) override { inner_->set_break(on); }
    bool has_modem_lines() const override { return inner_->has_modem_lines(); }
    bool cts() override { return inner_->cts(); }
    void set_dtr(bool on) override { inner_->set_dtr(on); }
    void set_rts(bool on) override { inner_->set_rts(on); }
    void purge() override { inner_->purge(); }
    LineSettings line_settings() const override { return inner_->line_settings(); }
    std::string name() const override { return inner_->name(); }

  private:
    std::unique_ptr<Device> inner_;
    std::mutex mutex_;
    std::vector<std::int64_t> stamps_;
};

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// How far the slots at the end of the run sit from the 10 ms grid, against those at its start
// (medians of a tenth of the run each, so that one late slot does not decide). A slot that
// went out far too late moves the grid on purpose (`resync_ns`): that move is taken out.
double grid_drift_us(const std::vector<std::int64_t>& sent, const std::vector<std::int64_t>& late,
                     std::int64_t resync_ns) {
    if (sent.size() != late.size() || sent.size() < 10) return bench::not_measured;
    std::vector<double> off_grid(sent.size());
    std::int64_t moved = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        off_grid[i] =
            static_cast<double>(sent[i] - sent[0] - static_cast<std::int64_t>(i) * slot_ns - moved);
        if (late[i] > resync_ns) moved += late[i];
    }
    const auto tenth = static_cast<std::ptrdiff_t>(sent.size() / 10);
    const double first = median({off_grid.begin(), off_grid.begin() + tenth});
    const double last = median({off_grid.end() - tenth, off_grid.end()});
    return (last - first) / 1000.0;
}

Figures run_slots(int slots) {
    RuntimeTables tables;
    tables.signals = {{"Counter", 8, false, {0}, "Master", -1}};
    tables.frames = {{"Tick", 0x10, 2, "Master", false, ChecksumModel::enhanced, {{0, 0}}},
                     {"Status", 0x21, 4, "Slave", true, ChecksumModel::enhanced, {}}};
    RtEntry a;
    a.frame = 0;
    a.delay_ms = 10;
    RtEntry b = a;
    b.frame = 1;
    tables.schedules = {{"Bench", {a, b}}};

    PortSettings settings;
    settings.device = "virtual";
    TransceiverEnvironment env;
    StampingDevice* stamping = nullptr;
    env.opener = [&stamping, open = standard_device_opener()](
                     const DeviceRequest& request,
                     const MessageSink& sink) -> std::unique_ptr<Device> {
        std::unique_ptr<Device> inner = open(request, sink);
        if (!inner) return nullptr;
        auto device = std::make_unique<StampingDevice>(std::move(inner));
        stamping = device.get();
        return device;
    };
    env.sink = [](std::string_view text) {
        std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
    };
    CTransceiver_Lin transceiver(settings, env);
    if (!transceiver.port_open() || !stamping) std::exit(2);

    const SlotTiming timing;
    ScheduleRun run(tables, transceiver, SteadyClock::instance(), true, timing);
    run.set_lateness_log(true);
    run.set_turns(slots / 2);
    run.start();
    std::vector<std::int64_t> late;
    while (run.running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        run.take_outcomes(); // evaluation stays on this thread, as in the window
        const auto more = run.take_lateness();
        late.insert(late.end(), more.begin(), more.end());
    }
    run.stop();
    const auto more = run.take_lateness();
    late.insert(late.end(), more.begin(), more.end());

    Figures f;
    if (late.empty()) return f;
    auto us = [](std::int64_t ns) { return static_cast<double>(ns) / 1000.0; };
    f.drift = grid_drift_us(stamping->take_stamps(), late,
                            static_cast<std::int64_t>(timing.resync_us) * 1000);
    f.shift = us(run.grid_shift());
    std::sort(late.begin(), late.end());
    f.p50 = us(late[late.size() / 2]);
    f.p99 = us(late[late.size() * 99 / 100]);
    f.max = us(late.back());
    const double bus_seconds = static_cast<double>(late.size()) * 0.010;
    f.cpu_pct = 100.0 * run.thread_cpu_seconds() / bus_seconds;
    return f;
}

void print(const char* suffix, const Figures& f) {
    char name[64];
    auto named = [&](const char* base) {
        std::snprintf(name, sizeof name, "%s%s", base, suffix);
        return name;
    };
    bench::print_info(named("slot_lateness_p50"), f.p50, "us");
    bench::print_figure(named("slot_lateness_p99"), f.p99, "us", Goal::at_most, 20);
    bench::print_info(named("slot_lateness_max"), f.max, "us");
    bench::print_figure(named("schedule_drift"), std::abs(f.drift), "us", Goal::at_most, 100);
    bench::print_info(named("schedule_resync_shift"), f.shift, "us");
    bench::print_figure(named("slot_thread_cpu"), f.cpu_pct, "% of a core", Goal::at_most, 5);
}

} // namespace

int main(int argc, char** argv) {
    int slots = 3000;
    if (argc > 1) slots = std::max(10, std::atoi(argv[1]));

    const Figures idle = run_slots(slots);

    // Every core busy at normal priority: the slot thread must still be on time.
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
        load.emplace_back([&stop] {
            volatile unsigned long spin = 0;
            while (!stop.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
    const Figures loaded = run_slots(slots);
    stop.store(true);
    for (std::thread& t : load)
        t.join();

    std::printf("slots: %d per run, load threads: %u\n", slots, cores);
    print("", idle);
    print("_loaded", loaded);
    return 0;
}
