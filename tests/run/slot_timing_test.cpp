#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "lin/lin_rules.h"
#include "run/schedule_run.h"

namespace tarvek {
namespace {

// A clock in microseconds that jumps to whatever deadline the slot thread waits for, plus the
// lateness the test gives the n-th spin wait (the thread woke late): a whole schedule runs
// through at once, with every slot time exact.
class JumpClock final : public Clock {
  public:
    std::int64_t now() const override { return now_.load(); }
    std::int64_t frequency() const override { return 1'000'000; }
    void wait_until(std::int64_t deadline) override {
        const int n = waits_.fetch_add(1);
        jump(deadline + (late ? late(n) : 0));
    }
    void sleep_until(std::int64_t deadline) override { jump(deadline); }
    void sleep_ms(int ms) override { now_.fetch_add(ms * 1000); }

    std::function<std::int64_t(int)> late;

  private:
    void jump(std::int64_t to) {
        std::int64_t current = now_.load();
        while (current < to && !now_.compare_exchange_weak(current, to)) {
        }
    }
    std::atomic<std::int64_t> now_{0};
    std::atomic<int> waits_{0};
};

// Records the run clock's time of each header: the break is the first thing a send does.
class RecordingDevice final : public Device {
  public:
    RecordingDevice(Clock& clock, std::vector<std::pair<std::int64_t, int>>& sends)
        : clock_(clock), sends_(sends) {}
    ReadStatus read(std::vector<RxByte>&, int) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ReadStatus::timeout;
    }
    bool write(std::span<const std::uint8_t> bytes) override {
        if (bytes.size() >= 2 && bytes[0] == sync_byte) {
            sends_.emplace_back(break_at_, bytes[1] & 0x3F);
            if (on_send) on_send(sends_.size());
        }
        return true;
    }
    void set_break(bool on) override {
        if (on) break_at_ = clock_.now();
    }
    bool has_modem_lines() const override { return false; }
    bool cts() override { return false; }
    void set_dtr(bool) override {}
    void set_rts(bool) override {}
    void purge() override {}
    LineSettings line_settings() const override { return {}; }
    std::string name() const override { return "recorder"; }

    std::function<void(std::size_t)> on_send;

  private:
    Clock& clock_;
    std::vector<std::pair<std::int64_t, int>>& sends_;
    std::int64_t break_at_ = 0;
};

// Two tables of master frames: "A" with delays 10, 20, 30 ms, "B" with one 15 ms slot.
struct TimingRig {
    TimingRig() {
        tables.frames = {{"F1", 0x01, 2, "Master", false, ChecksumModel::enhanced, {}},
                         {"F2", 0x02, 2, "Master", false, ChecksumModel::enhanced, {}},
                         {"F3", 0x03, 2, "Master", false, ChecksumModel::enhanced, {}},
                         {"F4", 0x04, 2, "Master", false, ChecksumModel::enhanced, {}}};
        RtSchedule a{"A", {}};
        const int delays[] = {10, 20, 30};
        for (int i = 0; i < 3; ++i) {
            RtEntry e;
            e.frame = i;
            e.delay_ms = delays[i];
            a.entries.push_back(e);
        }
        RtEntry b;
        b.frame = 3;
        b.delay_ms = 15;
        tables.schedules = {a, {"B", {b}}};
        TransceiverEnvironment env;
        env.realtime = false;
        env.clock = &bus_clock; // break timing: not the clock under test
        env.opener = [this](const DeviceRequest&, const MessageSink&) {
            auto d = std::make_unique<RecordingDevice>(clock, sends);
            device = d.get();
            return d;
        };
        transceiver = std::make_unique<CTransceiver_Lin>(PortSettings{}, env);
        run = std::make_unique<ScheduleRun>(tables, *transceiver, clock, false);
    }
    ~TimingRig() { run.reset(); }

    void run_turns(long turns) {
        run->set_turns(turns);
        run->start();
        for (int i = 0; i < 10000 && run->running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(run->running());
    }

    RuntimeTables tables;
    JumpClock clock;
    ManualClock bus_clock;
    RecordingDevice* device = nullptr;
    std::vector<std::pair<std::int64_t, int>> sends; // (microseconds, identifier)
    std::unique_ptr<CTransceiver_Lin> transceiver;
    std::unique_ptr<ScheduleRun> run;
};

// Each turn of table A is 60 ms: slots at 0, 10, 30 ms into it.
std::int64_t ideal_us(std::size_t slot) {
    const std::int64_t offsets[] = {0, 10'000, 30'000};
    return static_cast<std::int64_t>(slot / 3) * 60'000 + offsets[slot % 3];
}

TEST(SlotTiming, EverySendStartsAtTheSlotTheDelaysMakeInEveryTurn) {
    TimingRig rig;
    rig.run_turns(50);
    ASSERT_EQ(rig.sends.size(), 150u);
    for (std::size_t i = 0; i < rig.sends.size(); ++i) {
        EXPECT_EQ(rig.sends[i].first, ideal_us(i)) << "slot " << i;
        EXPECT_EQ(rig.sends[i].second, static_cast<int>(i % 3) + 1) << "slot " << i;
    }
    // The last slot's answer is taken after its own delay, so every slot is evaluated.
    EXPECT_EQ(rig.run->take_outcomes().size(), 150u);
}

TEST(SlotTiming, WakeUpLatencyDoesNotAddUpOverTurns) {
    TimingRig rig;
    rig.clock.late = [](int) { return 50; }; // every wait ends 50 us late
    rig.run_turns(100);
    ASSERT_EQ(rig.sends.size(), 300u);
    for (std::size_t i = 0; i < rig.sends.size(); ++i)
        ASSERT_EQ(rig.sends[i].first, ideal_us(i) + 50) << "slot " << i;
}

TEST(SlotTiming, ALateSlotIsSentAndTheSlotsAfterItKeepTheirFullDelay) {
    TimingRig rig;
    rig.clock.late = [](int n) { return n == 4 ? 15'000 : 0; }; // slot 4 wakes 15 ms late
    rig.run_turns(3);
    ASSERT_EQ(rig.sends.size(), 9u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(rig.sends[i].first, ideal_us(i)) << i;
    EXPECT_EQ(rig.sends[4].first, ideal_us(4) + 15'000);
    EXPECT_EQ(rig.sends[4].second, 2); // sent, not skipped
    for (std::size_t i = 5; i < rig.sends.size(); ++i) {
        EXPECT_EQ(rig.sends[i].first, ideal_us(i) + 15'000) << i;
        EXPECT_GE(rig.sends[i].first - rig.sends[i - 1].first, ideal_us(i) - ideal_us(i - 1))
            << "slot " << i << " shorter than its delay";
    }
}

// Up to half a millisecond late is jitter: the grid holds and the next slot keeps its time.
// Later than that, the late slot becomes the reference for the slots after it.
TEST(SlotTiming, OnlyASlotMoreThanHalfAMillisecondLateMovesTheSlotsAfterIt) {
    struct Case {
        std::int64_t late_us;
        bool moves;
    };
    const Case cases[] = {{100, false}, {500, false}, {501, true}, {1'000, true}, {4'900, true}};
    for (const Case& c : cases) {
        TimingRig rig;
        rig.clock.late = [&c](int n) { return n == 4 ? c.late_us : 0; };
        rig.run_turns(3);
        ASSERT_EQ(rig.sends.size(), 9u) << c.late_us << " us late";
        EXPECT_EQ(rig.sends[4].first, ideal_us(4) + c.late_us) << c.late_us << " us late";
        const std::int64_t shift = c.moves ? c.late_us : 0;
        for (std::size_t i = 5; i < rig.sends.size(); ++i)
            EXPECT_EQ(rig.sends[i].first, ideal_us(i) + shift)
                << "slot " << i << " after one " << c.late_us << " us late";
    }
}

TEST(SlotTiming, ATableSwitchTakesEffectAtTheNextSlotBoundary) {
    TimingRig rig;
    ASSERT_NE(rig.device, nullptr); // opened with the transceiver
    // Asked while the second slot (F2, 20 ms) is under way; set before the run thread starts,
    // which then calls it.
    std::atomic<bool> stop{false};
    rig.device->on_send = [&](std::size_t n) {
        if (n == 2) rig.run->switch_schedule(1);
        if (n == 5) stop.store(true);
    };
    rig.run->set_turns(0);
    rig.run->start();
    for (int i = 0; i < 10000 && !stop.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rig.run->stop();
    ASSERT_GE(rig.sends.size(), 5u);
    EXPECT_EQ(rig.sends[0], (std::pair<std::int64_t, int>{0, 1}));
    EXPECT_EQ(rig.sends[1], (std::pair<std::int64_t, int>{10'000, 2}));
    // F2's slot keeps its 20 ms; then table B's only entry, every 15 ms.
    EXPECT_EQ(rig.sends[2], (std::pair<std::int64_t, int>{30'000, 4}));
    EXPECT_EQ(rig.sends[3], (std::pair<std::int64_t, int>{45'000, 4}));
    EXPECT_EQ(rig.sends[4], (std::pair<std::int64_t, int>{60'000, 4}));
    EXPECT_EQ(rig.run->schedule(), 1);
}

TEST(SlotTiming, SteadyClockSleepUntilReturnsNoEarlierThanTheDeadline) {
    SteadyClock& clock = SteadyClock::instance();
    for (int i = 0; i < 20; ++i) {
        const std::int64_t deadline = clock.now() + clock.ticks_from_seconds(0.0003);
        clock.sleep_until(deadline);
        EXPECT_GE(clock.now(), deadline);
    }
}

} // namespace
} // namespace tarvek
