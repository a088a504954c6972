#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "lin/lin_rules.h"
#include "run/schedule_run.h"
#include "serial/scripted_device.h"
#include "sim/virtual_bus.h"

namespace tarvek {
namespace {

// A schedule of a master frame (10 ms) and a slave frame nobody answers (20 ms), run over a
// scripted device that echoes what is written, as a single-wire bus does.
struct RunRig {
    RunRig() {
        tables.signals = {{"Speed", 16, false, {0x1234}, "Master", -1}};
        tables.frames = {{"Cmd", 0x10, 2, "Master", false, ChecksumModel::enhanced, {{0, 0}}},
                         {"Status", 0x21, 2, "Slave1", true, ChecksumModel::enhanced, {}}};
        RtSchedule s{"Normal", {}};
        RtEntry a;
        a.frame = 0;
        a.delay_ms = 10;
        RtEntry b;
        b.frame = 1;
        b.delay_ms = 20;
        s.entries = {a, b};
        tables.schedules = {s};
        TransceiverEnvironment env;
        env.realtime = false;
        env.opener = [this](const DeviceRequest&, const MessageSink&) {
            auto d = std::make_unique<ScriptedDevice>();
            d->set_echo(true);
            device = d.get();
            return d;
        };
        transceiver = std::make_unique<CTransceiver_Lin>(PortSettings{}, env);
        run = std::make_unique<ScheduleRun>(tables, *transceiver, SteadyClock::instance(), false);
    }
    ~RunRig() { run.reset(); }

    std::vector<std::uint8_t> identifiers_written() const {
        std::vector<std::uint8_t> ids;
        for (const auto& e : device->events())
            if (e.kind == ScriptedDevice::Event::Kind::write && e.bytes.size() >= 2)
                ids.push_back(e.bytes[1]);
        return ids;
    }

    RuntimeTables tables;
    ScriptedDevice* device = nullptr;
    std::unique_ptr<CTransceiver_Lin> transceiver;
    std::unique_ptr<ScheduleRun> run;
};

TEST(ScheduleRun, OneTurnSendsEveryEntryInOrderAndStops) {
    RunRig rig;
    rig.run->set_one_turn(true);
    rig.run->start();
    for (int i = 0; i < 5000 && rig.run->running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(rig.run->running());
    EXPECT_EQ(rig.identifiers_written(),
              (std::vector<std::uint8_t>{protected_id(0x10), protected_id(0x21)}));
    EXPECT_EQ(rig.run->next_entry(), 0);
    const auto outcomes = rig.run->take_outcomes();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].frame, 0);
    EXPECT_EQ(outcomes[0].evaluation.state_text, "ok"); // the echo of the master's own frame
    EXPECT_EQ(outcomes[0].evaluation.data, (std::vector<std::uint8_t>{0x34, 0x12}));
    EXPECT_EQ(outcomes[1].frame, 1);
    EXPECT_EQ(outcomes[1].evaluation.state_text, "No_Answer");
    EXPECT_EQ(outcomes[1].evaluation.record.state, FrameState::no_answer);
    // The second slot is evaluated no earlier than the first.
    EXPECT_GE(outcomes[1].ms_since_start, outcomes[0].ms_since_start);
}

TEST(ScheduleRun, RunsUntilStoppedAndResumesWithTheNextEntry) {
    RunRig rig;
    rig.run->start();
    for (int i = 0; i < 5000 && rig.identifiers_written().size() < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rig.run->stop();
    const auto ids = rig.identifiers_written();
    ASSERT_GE(ids.size(), 5u);
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], protected_id(i % 2 ? 0x21 : 0x10)) << i;
    // Every slot sent is evaluated, the last one when stopping.
    EXPECT_EQ(rig.run->take_outcomes().size(), ids.size());
    const int next = rig.run->next_entry();
    rig.run->set_one_turn(true);
    rig.run->start();
    for (int i = 0; i < 5000 && rig.run->running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto after = rig.identifiers_written();
    ASSERT_GT(after.size(), ids.size());
    EXPECT_EQ(after[ids.size()], protected_id(next == 0 ? 0x10 : 0x21));
}

TEST(ScheduleRun, EditedValueGoesOutFromTheNextSlot) {
    RunRig rig;
    rig.run->set_value(0, {0xBEEF});
    rig.run->set_one_turn(true);
    rig.run->start();
    for (int i = 0; i < 5000 && rig.run->running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto outcomes = rig.run->take_outcomes();
    ASSERT_FALSE(outcomes.empty());
    EXPECT_EQ(outcomes[0].evaluation.data, (std::vector<std::uint8_t>{0xEF, 0xBE}));
}

TEST(ScheduleRun, SelectingATableStopsAndRewinds) {
    RunRig rig;
    rig.run->start();
    for (int i = 0; i < 5000 && rig.identifiers_written().size() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rig.run->select_schedule(0);
    EXPECT_FALSE(rig.run->running());
    EXPECT_EQ(rig.run->next_entry(), 0);
}

} // namespace
} // namespace tarvek

namespace tarvek {
namespace {

// Four slave frames on a virtual bus, three with an injected fault, run for one turn; the
// transceiver's own queue is the monitor's view of the same traffic.
struct FaultRig {
    static constexpr int ids[] = {0x10, 0x12, 0x14, 0x16};

    FaultRig() {
        RtSchedule table{"Faults", {}};
        for (int i = 0; i < 4; ++i) {
            tables.frames.push_back(
                {"F" + std::to_string(i), ids[i], 2, "Slave", true, ChecksumModel::enhanced, {}});
            RtEntry e;
            e.frame = i;
            // Real time on a virtual bus: a slot long enough that a busy machine still gets
            // the answer back before the next slot starts.
            e.delay_ms = 60;
            table.entries.push_back(e);
        }
        tables.schedules = {table};
        for (int id : ids)
            bus.slaves.push_back({static_cast<std::uint8_t>(id), {0x11, 0x22}, true, std::nullopt});
        bus.faults = {{0x12, SimFaultKind::no_answer, std::nullopt},
                      {0x14, SimFaultKind::wrong_checksum, std::nullopt},
                      {0x16, SimFaultKind::wrong_identifier, std::nullopt}};
        TransceiverEnvironment env;
        env.realtime = false;
        env.opener = [this](const DeviceRequest& request, const MessageSink&) {
            return std::make_unique<VirtualBus>(bus, SteadyClock::instance(), request.line,
                                                "virtual");
        };
        transceiver = std::make_unique<CTransceiver_Lin>(PortSettings{}, env);
    }

    std::vector<SlotOutcome> one_turn() {
        ScheduleRun run(tables, *transceiver, SteadyClock::instance(), false);
        run.set_one_turn(true);
        run.start();
        for (int i = 0; i < 5000 && run.running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return run.take_outcomes();
    }

    RuntimeTables tables;
    BusTables bus;
    std::unique_ptr<CTransceiver_Lin> transceiver;
};

TEST(ScheduleRun, StatesOfInjectedFaultsOnTheVirtualBus) {
    FaultRig rig;
    const auto outcomes = rig.one_turn();
    ASSERT_EQ(outcomes.size(), 4u);
    const std::vector<std::pair<std::string, FrameState>> expected = {
        {"ok", FrameState::ok},
        {"No_Answer", FrameState::no_answer},
        {"Checksum", FrameState::checksum},
        {"WrongFrame", FrameState::wrong_frame}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(outcomes[i].evaluation.state_text, expected[i].first) << i;
        EXPECT_EQ(outcomes[i].evaluation.record.state, expected[i].second) << i;
    }
    EXPECT_EQ(outcomes[0].evaluation.data, (std::vector<std::uint8_t>{0x11, 0x22}));
}

TEST(ScheduleRun, EachSlotIsTheMonitorsRecordOfItStampedAsTheWireSawIt) {
    FaultRig rig;
    const auto outcomes = rig.one_turn();
    std::vector<TraceEntry> monitor;
    rig.transceiver->queue().pop_batch(monitor, 100);
    ASSERT_EQ(outcomes.size(), 4u);
    ASSERT_EQ(monitor.size(), 4u);
    // The monitor's own states of the same frames: a header with wrong parity bits is not
    // the one whose length the run announced, and its answer is read by the passive rule,
    // while the run, knowing the identifier it sent, reads a wrong frame.
    const FrameState monitor_states[] = {FrameState::ok, FrameState::no_answer,
                                         FrameState::checksum, FrameState::timeout};
    for (std::size_t i = 0; i < 4; ++i) {
        const LinFrameRecord& run = outcomes[i].evaluation.record;
        const LinFrameRecord& seen = monitor[i].record;
        EXPECT_EQ(seen.state, monitor_states[i]) << i;
        EXPECT_EQ(run.time_stamp, seen.time_stamp) << i;
        EXPECT_EQ(run.sequence, seen.sequence) << i;
        EXPECT_EQ(std::vector<std::uint8_t>(run.header, run.header + 3),
                  std::vector<std::uint8_t>(seen.header, seen.header + 3))
            << i;
        EXPECT_EQ(run.data_length, seen.data_length) << i;
        EXPECT_EQ(std::vector<std::uint8_t>(run.data, run.data + run.data_length + 1),
                  std::vector<std::uint8_t>(seen.data, seen.data + seen.data_length + 1))
            << i;
        EXPECT_EQ(outcomes[i].received, wire_bytes_of(monitor[i])) << i;
    }
    EXPECT_EQ(monitor[3].record.protected_id(), protected_id(0x16) ^ 0xC0);
}

} // namespace
} // namespace tarvek
