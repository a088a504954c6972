#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "frame_records.h"
#include "lin/lin_rules.h"
#include "lin/transceiver_lin.h"
#include "sim/virtual_bus.h"

namespace tarvek {
namespace {

constexpr std::int64_t step = 50; // µs per step of the hand clock

// A transceiver over a virtual bus on a hand-stepped 1 MHz clock. The test plays the
// receive thread: it steps the clock, reads the bus and feeds the byte input.
struct Rig {
    explicit Rig(BusTables tables, PortSettings settings = {}) {
        settings.open_flag = 0;
        settings.timeout_ms = 5;
        TransceiverEnvironment env;
        env.clock = &clock;
        env.sink = log.sink();
        env.realtime = false;
        env.opener = [this, tables](const DeviceRequest& request, const MessageSink&) {
            auto owned = std::make_unique<VirtualBus>(tables, clock, request.line);
            bus = owned.get();
            return owned;
        };
        transceiver = std::make_unique<CTransceiver_Lin>(settings, env);
    }

    void run_for(std::int64_t us) {
        const std::int64_t end = clock.now() + us;
        while (clock.now() < end) {
            clock.advance(step);
            std::vector<RxByte> got;
            bus->read(got, 0);
            const std::int64_t now = clock.now();
            if (got.empty()) transceiver->byte_input(0, true, line_error::idle, now);
            for (const RxByte& rx : got)
                transceiver->byte_input(rx.byte, false, rx.error, now);
        }
    }

    // The identifier, then the data bytes the master sends itself.
    void send(std::vector<std::uint8_t> frame, ChecksumModel model = ChecksumModel::classic,
              std::uint8_t expected_length = 8) {
        transceiver->send_frame(SendRequest::from_buffer(frame, model, expected_length));
    }

    std::vector<LinFrameRecord> records() {
        std::vector<LinFrameRecord> out;
        test::take_records(transceiver->queue(), out, 1000);
        return out;
    }

    ManualClock clock{1'000'000};
    MessageLog log;
    VirtualBus* bus = nullptr;
    std::unique_ptr<CTransceiver_Lin> transceiver;
};

std::vector<std::uint8_t> data_of(const LinFrameRecord& r) {
    return {r.data, r.data + r.data_length};
}

SimSlave slave(std::uint8_t id, std::vector<std::uint8_t> data, bool enhanced = true) {
    SimSlave s;
    s.id = id;
    s.data = std::move(data);
    s.enhanced = enhanced;
    return s;
}

const std::vector<std::uint8_t> eight = {0x11, 0x22, 0x33, 0x44, 0x56, 0x66, 0x77, 0x88};

TEST(VirtualBus, EchoesEachByteOneCharacterTimeAfterItStarts) {
    ManualClock clock(1'000'000);
    VirtualBus bus({}, clock, LineSettings{19200, 0, 0, 8});
    const std::int64_t c = bus.character_ticks();
    EXPECT_EQ(c, 521); // 10 bits at 19200 baud
    ASSERT_TRUE(bus.write(std::vector<std::uint8_t>{0x80, 0xFF, 0x00}));
    std::vector<RxByte> got;
    clock.advance(c - 1);
    EXPECT_EQ(bus.read(got, 0), ReadStatus::timeout);
    clock.advance(1);
    EXPECT_EQ(bus.read(got, 0), ReadStatus::ok);
    clock.advance(2 * c);
    EXPECT_EQ(bus.read(got, 0), ReadStatus::ok);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].byte, 0x80);
    EXPECT_EQ(got[1].byte, 0xFF);
    EXPECT_EQ(got[2].byte, 0x00);
    EXPECT_EQ(got[2].error, line_error::none);

    // A break made on the line arrives as 0x00 with the break code when it ends.
    got.clear();
    bus.set_break(true);
    clock.advance(677);
    bus.set_break(false);
    EXPECT_EQ(bus.read(got, 0), ReadStatus::ok);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].byte, 0x00);
    EXPECT_EQ(got[0].error, line_error::brk);

    // Parity and a second stop bit lengthen the character.
    EXPECT_EQ(VirtualBus({}, clock, LineSettings{10000, 2, 1, 8}).character_ticks(), 1200);

    bus.write(std::vector<std::uint8_t>{0x55});
    bus.disconnect();
    got.clear();
    clock.advance(c);
    EXPECT_EQ(bus.read(got, 0), ReadStatus::ok); // what was due stays readable
    EXPECT_EQ(bus.read(got, 0), ReadStatus::closed);
    EXPECT_FALSE(bus.write(std::vector<std::uint8_t>{0x55}));
}

TEST(VirtualBus, SlavesAnswerWithTheirChecksumModel) {
    BusTables tables;
    tables.slaves = {slave(0x10, eight, true), slave(0x11, eight, false)};
    tables.slaves[0].counter = 7;
    Rig rig(tables);
    rig.send({0x10});
    rig.run_for(20'000);
    rig.send({0x11});
    rig.run_for(20'000);
    rig.send({0x10});
    rig.run_for(20'000);
    rig.send({0x12}); // nobody publishes 0x12
    rig.run_for(20'000);
    const auto records = rig.records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].state, FrameState::ok);
    EXPECT_EQ(records[0].checksum_model, ChecksumModel::enhanced);
    EXPECT_EQ(records[0].header[2], protected_id(0x10));
    EXPECT_EQ(data_of(records[0]), eight);
    EXPECT_EQ(records[1].state, FrameState::ok);
    EXPECT_EQ(records[1].checksum_model, ChecksumModel::classic);
    EXPECT_EQ(data_of(records[1]), eight);
    // The counter byte moved by one between the two answers.
    EXPECT_EQ(records[2].state, FrameState::ok);
    EXPECT_EQ(records[2].data[7], 0x89);
    EXPECT_EQ(records[3].state, FrameState::no_answer);
}

TEST(VirtualBus, AMasterFrameCarriesTheChecksumOfTheModelItIsSentWith) {
    const std::vector<std::uint8_t> data = {0x01, 0x02, 0x03};
    const std::uint8_t pid = protected_id(0x10);
    struct Case {
        ChecksumModel model;
        std::uint8_t checksum;
    };
    for (const Case c : {Case{ChecksumModel::classic, classic_checksum(data)},
                         Case{ChecksumModel::enhanced, enhanced_checksum(pid, data)}}) {
        Rig rig({});
        rig.send({0x10, 0x01, 0x02, 0x03}, c.model, 3);
        rig.run_for(20'000);
        const auto records = rig.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].state, FrameState::ok);
        EXPECT_EQ(data_of(records[0]), data);
        EXPECT_EQ(records[0].checksum(), c.checksum) << checksum_model_text(c.model);
        EXPECT_EQ(records[0].checksum_model, c.model);
    }
}

TEST(VirtualBus, AToggleBitFlipsEveryNAnswers) {
    BusTables tables;
    tables.slaves = {slave(0x10, {0x00, 0xFF}, true)};
    tables.toggles = {{0, 1, 0x80, 3}}; // bit 7 of byte 1, every third answer
    Rig rig(tables);
    for (int i = 0; i < 7; ++i) {
        rig.send({0x10});
        rig.run_for(20'000);
    }
    const auto records = rig.records();
    ASSERT_EQ(records.size(), 7u);
    const std::uint8_t expected[] = {0xFF, 0xFF, 0xFF, 0x7F, 0x7F, 0x7F, 0xFF};
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(records[i].data[1], expected[i]) << "answer " << i;
}

TEST(VirtualBus, EveryFaultReachesTheByteInputAsItsState) {
    struct Case {
        SimFaultKind kind;
        std::vector<FrameState> states;
    };
    const std::vector<Case> cases = {
        {SimFaultKind::no_answer, {FrameState::no_answer}},
        {SimFaultKind::wrong_checksum, {FrameState::checksum}},
        // The enhanced checksum was made over the right identifier, so it no longer fits.
        {SimFaultKind::wrong_identifier, {FrameState::checksum}},
        // The 0x00 with a framing error cuts the frame after one byte and starts a header
        // that the next bytes do not complete.
        {SimFaultKind::framing_error,
         {FrameState::timeout, FrameState::sync_break, FrameState::sync_break}},
        // Four of eight bytes and no checksum: the time-out ends it.
        {SimFaultKind::short_answer, {FrameState::timeout}},
    };
    for (const Case& c : cases) {
        BusTables tables;
        tables.slaves = {slave(0x10, eight)};
        tables.faults = {SimFault{0x10, c.kind, std::nullopt}};
        Rig rig(tables);
        rig.send({0x10});
        rig.run_for(30'000);
        const auto records = rig.records();
        std::vector<FrameState> states;
        for (const auto& r : records)
            states.push_back(r.state);
        EXPECT_EQ(states, c.states) << static_cast<int>(c.kind);
        if (records.empty()) continue;
        const std::uint8_t pid = records[0].header[2];
        const bool wrong_id = c.kind == SimFaultKind::wrong_identifier;
        EXPECT_EQ(pid, wrong_id ? protected_id(0x10) ^ 0xC0 : protected_id(0x10));
        if (c.kind == SimFaultKind::short_answer) {
            EXPECT_EQ(records[0].data_length, 3);
        }
    }
}

TEST(VirtualBus, AnInjectedFaultHitsItsCountOfAnswersThenTheBusIsNormal) {
    struct Case {
        SimFaultKind kind;
        FrameState state;
        std::uint8_t pid; // as the byte input saw the header
    };
    const Case cases[] = {
        {SimFaultKind::no_answer, FrameState::no_answer, protected_id(0x10)},
        {SimFaultKind::wrong_checksum, FrameState::checksum, protected_id(0x10)},
        {SimFaultKind::short_answer, FrameState::timeout, protected_id(0x10)},
        // The parity bits inverted: no slave takes the header.
        {SimFaultKind::wrong_parity, FrameState::no_answer,
         static_cast<std::uint8_t>(protected_id(0x10) ^ 0xC0)},
        // Late, but whole: only the response space shows it.
        {SimFaultKind::late_answer, FrameState::ok, protected_id(0x10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        BusTables tables;
        tables.slaves = {slave(0x10, eight)};
        Rig rig(tables);
        SimFault fault{0x10, c.kind, std::nullopt};
        fault.delay_us = 3000;
        ASSERT_TRUE(rig.bus->inject_fault(fault, 2));
        std::vector<std::int64_t> ends;
        for (int i = 0; i < 3; ++i) {
            const std::int64_t sent = rig.clock.now();
            rig.send({0x10});
            rig.run_for(30'000);
            const auto records = rig.records();
            ASSERT_EQ(records.size(), 1u) << i;
            EXPECT_EQ(records[0].state, i < 2 ? c.state : FrameState::ok) << i;
            EXPECT_EQ(records[0].header[2], i < 2 ? c.pid : protected_id(0x10)) << i;
            if (c.kind == SimFaultKind::late_answer && records[0].state == FrameState::ok)
                ends.push_back(records[0].time_stamp - sent);
        }
        if (c.kind == SimFaultKind::late_answer) {
            ASSERT_EQ(ends.size(), 3u);
            EXPECT_GE(ends[0] - ends[2], 3000 - step);
        }
    }
}

TEST(VirtualBus, RefusesAnAnswerFaultWhereNoSlaveAnswers) {
    BusTables tables;
    tables.slaves = {slave(0x10, eight)};
    Rig rig(tables);
    EXPECT_FALSE(rig.bus->inject_fault(SimFault{0x11, SimFaultKind::no_answer, std::nullopt}, 1));
    // Headers are the host's: any identifier may get a wrong parity.
    EXPECT_TRUE(rig.bus->inject_fault(SimFault{0x11, SimFaultKind::wrong_parity, std::nullopt}, 1));
}

TEST(VirtualBus, NewAnswerBitsLeaveTheOthersAsTheyRun) {
    BusTables tables;
    SimSlave s = slave(0x10, {0x00, 0x05});
    s.counter = 1;
    tables.slaves = {s};
    Rig rig(tables);
    rig.send({0x10});
    rig.run_for(30'000);
    const std::uint8_t data[] = {0xA5, 0xFF};
    const std::uint8_t mask[] = {0x0F, 0x00};
    ASSERT_TRUE(rig.bus->set_answer_bits(0x10, data, mask));
    EXPECT_FALSE(rig.bus->set_answer_bits(0x11, data, mask));
    rig.send({0x10});
    rig.run_for(30'000);
    const auto records = rig.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(data_of(records[1]), (std::vector<std::uint8_t>{0x05, 0x06}));
}

TEST(VirtualBus, EachInterfaceKindIsFoundAndSendsItsWay) {
    for (std::uint8_t kind = 0; kind <= 2; ++kind) {
        BusTables tables;
        tables.interface_kind = kind;
        tables.slaves = {slave(0x10, eight)};
        Rig rig(tables);
        EXPECT_EQ(rig.transceiver->interface_kind(), kind);
        // A header the slave answers, then a frame whose response the master sends itself:
        // the slave of 0x10 keeps quiet for it.
        rig.send({0x10});
        rig.run_for(20'000);
        rig.send({0x10, 1, 2, 3, 4, 5, 6, 7, 8}, ChecksumModel::enhanced);
        rig.run_for(20'000);
        const auto records = rig.records();
        ASSERT_EQ(records.size(), 2u) << int(kind);
        for (const auto& r : records) {
            EXPECT_EQ(r.state, FrameState::ok) << int(kind);
            EXPECT_EQ(r.header[0], 0x00);
            EXPECT_EQ(r.header[1], 0x55);
            EXPECT_EQ(r.header[2], protected_id(0x10));
        }
        EXPECT_EQ(data_of(records[0]), eight);
        EXPECT_EQ(data_of(records[1]), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(records[1].checksum_model, ChecksumModel::enhanced);
    }
}

TEST(VirtualBus, SimulatedMasterRunsItsScheduleOnAbsoluteDeadlines) {
    BusTables tables;
    tables.slaves = {slave(0x10, eight), slave(0x21, {1, 2, 3, 4, 5, 6, 7, 9}, false)};
    tables.slaves[1].counter = 0;
    tables.schedule = {SimSlot{0x10, 10'000}, SimSlot{0x21, 15'000}, SimSlot{0x2A, 5'000}};
    Rig rig(tables);
    rig.run_for(310'000);
    const auto records = rig.records();
    ASSERT_GE(records.size(), 30u);
    const std::uint8_t pids[] = {protected_id(0x10), protected_id(0x21), protected_id(0x2A)};
    const FrameState states[] = {FrameState::ok, FrameState::ok, FrameState::no_answer};
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].header[2], pids[i % 3]) << i;
        EXPECT_EQ(records[i].state, states[i % 3]) << i;
        // One cycle is 30 ms: the same slot ends at the same point of every cycle.
        if (i >= 3) {
            EXPECT_EQ(records[i].time_stamp - records[i - 3].time_stamp, 30'000) << i;
        }
    }
    EXPECT_EQ(records[1].data[0], 1);
    EXPECT_EQ(records[4].data[0], 2);
}

TEST(VirtualBus, HostAndSimulatedMasterShareTheBusWithoutMixingFrames) {
    BusTables tables;
    tables.slaves = {slave(0x10, eight), slave(0x11, eight, false)};
    // The master wants the bus all the time; the host sends at its own pace in between.
    tables.schedule = {SimSlot{0x10, 3'000}};
    Rig rig(tables);
    for (int i = 0; i < 20; ++i) {
        rig.send({0x11});
        rig.run_for(7'300);
    }
    rig.run_for(20'000);
    int host = 0, master = 0;
    for (const auto& r : rig.records()) {
        EXPECT_EQ(r.state, FrameState::ok);
        (r.header[2] == protected_id(0x11) ? host : master) += 1;
    }
    EXPECT_EQ(host, 20);
    EXPECT_GT(master, 5);
}

TEST(VirtualBus, AfterAPauseTheMasterGoesOnFromNowWithoutReplayingWhatItMissed) {
    BusTables tables;
    tables.slaves = {slave(0x10, eight)};
    tables.schedule = {SimSlot{0x10, 10'000}};
    Rig rig(tables);
    rig.run_for(29'000);
    EXPECT_EQ(rig.records().size(), 3u);
    rig.clock.advance(5'000'000); // nobody read for five seconds
    rig.run_for(29'000);
    const auto records = rig.records();
    ASSERT_EQ(records.size(), 3u);
    for (const auto& r : records) {
        EXPECT_EQ(r.state, FrameState::ok);
        EXPECT_GT(r.time_stamp, 5'029'000);
    }
}

TEST(VirtualBus, InputBeyondItsCapacityLosesTheOldestAndFlagsTheOverrun) {
    ManualClock clock(1'000'000);
    VirtualBus bus({}, clock, LineSettings{19200, 0, 0, 8});
    std::vector<std::uint8_t> bytes(VirtualBus::input_capacity + 1);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 200);
    ASSERT_TRUE(bus.write(bytes));
    clock.advance(static_cast<std::int64_t>(bytes.size()) * bus.character_ticks());
    std::vector<RxByte> got;
    EXPECT_EQ(bus.read(got, 0), ReadStatus::ok);
    ASSERT_EQ(got.size(), VirtualBus::input_capacity);
    EXPECT_EQ(got.front().byte, 1); // the first byte was lost
    for (std::size_t i = 0; i + 1 < got.size(); ++i)
        ASSERT_EQ(got[i].error, line_error::none) << i;
    EXPECT_EQ(got.back().error, line_error::overrun); // the byte that pushed it out

    // Once read, the buffer takes bytes again without a mark.
    got.clear();
    bus.write(std::vector<std::uint8_t>{0x42});
    clock.advance(bus.character_ticks());
    bus.read(got, 0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].error, line_error::none);
}

TEST(VirtualBus, ALengthSetForOneSendLeavesTheBusMasterFramesAlone) {
    BusTables tables;
    tables.slaves = {slave(0x10, eight), slave(0x21, {1, 2, 3, 4}, false)};
    tables.schedule = {SimSlot{0x10, 10'000}};
    Rig rig(tables);
    rig.run_for(25'000);
    // The test dialog's frame of three bytes, then a header alone whose answer the
    // identifier's coding gives (0x21: four bytes).
    rig.send({0x15, 1, 2, 3}, ChecksumModel::classic, 3);
    rig.run_for(25'000);
    rig.send({0x21}, ChecksumModel::classic, 0);
    rig.run_for(45'000);
    int host = 0;
    for (const auto& r : rig.records()) {
        EXPECT_EQ(r.state, FrameState::ok) << int(r.header[2]);
        if (r.header[2] == protected_id(0x10)) {
            EXPECT_EQ(data_of(r), eight);
        } else if (r.header[2] == protected_id(0x15)) {
            EXPECT_EQ(data_of(r), (std::vector<std::uint8_t>{1, 2, 3}));
            ++host;
        } else {
            EXPECT_EQ(data_of(r), (std::vector<std::uint8_t>{1, 2, 3, 4}));
            ++host;
        }
    }
    EXPECT_EQ(host, 2);
}

TEST(VirtualBus, SlavesSleepOnTheGoToSleepCommandUntilAWakeup) {
    BusTables tables;
    tables.slaves = {slave(0x10, eight)};
    Rig rig(tables);
    const auto answer_to_header = [&] {
        rig.send({0x10});
        rig.run_for(20'000);
        const auto records = rig.records();
        return records.empty() ? FrameState::sync_break : records.back().state;
    };
    const auto frame = [&](std::vector<std::uint8_t> bytes) {
        rig.send(std::move(bytes));
        rig.run_for(20'000);
        rig.records();
    };
    EXPECT_EQ(answer_to_header(), FrameState::ok);
    frame({0x3C, 0x10, 0, 0, 0, 0, 0, 0, 0}); // a request to NAD 0x10: no sleep
    EXPECT_FALSE(rig.bus->slaves_asleep());
    EXPECT_EQ(answer_to_header(), FrameState::ok);
    frame({0x3C, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_TRUE(rig.bus->slaves_asleep());
    EXPECT_EQ(answer_to_header(), FrameState::no_answer);
    frame({0x11, 0x80, 0x80}); // 80 inside a frame is data, no wake-up
    EXPECT_EQ(answer_to_header(), FrameState::no_answer);
    rig.transceiver->send_wakeup();
    rig.run_for(20'000);
    EXPECT_FALSE(rig.bus->slaves_asleep());
    EXPECT_EQ(answer_to_header(), FrameState::ok);
}

TEST(VirtualBus, TheSimulatedMasterSleepsWithItsSlavesAndWaitsAfterTheWakeup) {
    BusTables tables;
    tables.slaves = {slave(0x10, eight)};
    tables.schedule = {SimSlot{0x10, 10'000}};
    Rig rig(tables);
    rig.run_for(25'000);
    rig.send({0x3C, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    rig.run_for(30'000);
    rig.records();
    rig.run_for(500'000);
    EXPECT_TRUE(rig.records().empty()); // a quiet bus
    const std::int64_t wakeup = rig.clock.now();
    rig.transceiver->send_wakeup();
    rig.run_for(200'000);
    const auto records = rig.records();
    ASSERT_GE(records.size(), 2u);
    EXPECT_TRUE(records[0].is_wakeup());
    EXPECT_EQ(records[1].state, FrameState::ok);
    EXPECT_EQ(data_of(records[1]), eight);
    EXPECT_GE(records[1].time_stamp - wakeup, 100'000);
    EXPECT_LT(records[1].time_stamp - wakeup, 110'000);
}

TEST(VirtualBus, APortAtAnotherRateThanTheBusSeesGarbageNotFrames) {
    BusTables tables;
    tables.slaves = {slave(0x10, eight)};
    tables.schedule = {SimSlot{0x10, 10'000}};
    tables.baud_rate = 19200;
    for (std::uint32_t port_rate : {9600u, 38400u}) {
        SCOPED_TRACE(port_rate);
        PortSettings settings;
        settings.baud_rate = port_rate;
        Rig rig(tables, settings);
        std::vector<RxByte> bytes;
        ManualClock& clock = rig.clock;
        for (int i = 0; i < 2000; ++i) {
            clock.advance(step);
            rig.bus->read(bytes, 0);
        }
        ASSERT_GT(bytes.size(), 10u);
        int marked = 0, frames = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            marked += bytes[i].error != line_error::none;
            frames += i + 2 < bytes.size() && bytes[i].error == line_error::brk &&
                      bytes[i + 1].byte == 0x55 && bytes[i + 2].byte == protected_id(0x10);
        }
        EXPECT_GT(marked, 5);
        EXPECT_EQ(frames, 0);

        // Its own header reaches the slaves just as garbled: nobody answers the echo.
        rig.send({0x10});
        rig.run_for(20'000);
        bool echoed = false;
        for (const auto& r : rig.records()) {
            // A garbled 80 reads as a wake-up; no frame reads as good.
            if (!r.is_wakeup()) {
                EXPECT_NE(r.state, FrameState::ok);
            }
            echoed |= r.header[2] == protected_id(0x10) && r.state == FrameState::no_answer;
        }
        EXPECT_TRUE(echoed);
    }
    // The same tables on a port at the bus's rate: frames as they were sent.
    Rig right(tables);
    right.run_for(35'000);
    const auto records = right.records();
    ASSERT_EQ(records.size(), 3u);
    for (const auto& r : records)
        EXPECT_EQ(data_of(r), eight);
}

TEST(VirtualBus, RunsInRealTimeBehindAReceiveThread) {
    BusTables tables;
    tables.slaves = {slave(0x10, eight)};
    tables.schedule = {SimSlot{0x10, 2'000}};
    PortSettings settings;
    TransceiverEnvironment env;
    env.realtime = false;
    env.opener = [&](const DeviceRequest& request, const MessageSink&) {
        return std::make_unique<VirtualBus>(tables, SteadyClock::instance(), request.line);
    };
    CTransceiver_Lin transceiver(settings, env);
    std::vector<LinFrameRecord> records;
    for (int i = 0; i < 10'000 && records.size() < 5; ++i) {
        test::take_records(transceiver.queue(), records, 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    transceiver.close();
    ASSERT_GE(records.size(), 5u);
    for (const auto& r : records) {
        EXPECT_EQ(r.state, FrameState::ok);
        EXPECT_EQ(data_of(r), eight);
    }
}

} // namespace
} // namespace tarvek
