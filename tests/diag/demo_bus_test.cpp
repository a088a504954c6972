#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "cluster/ldf_convert.h"
#include "device/device_text.h"
#include "device/ldf_bus.h"
#include "device/open_device.h"
#include "diag/diag_client.h"
#include "diag/diag_job.h"
#include "diag/ldf_nodes.h"
#include "diag/requests.h"
#include "diag/transceiver_link.h"
#include "ldf/ldf.h"
#include "lin/lin_rules.h"
#include "run/schedule_run.h"
#include "sim/virtual_bus.h"

namespace tarvek::diag {
namespace {

const std::string demo = std::string(TARVEK_SOURCE_DIR) + "/examples/demo.ldf";

// The demo cluster on a virtual bus with a hand clock; the link's idle step plays the
// receive thread, so every exchange is deterministic.
struct DemoBus {
    DemoBus() {
        std::vector<std::string> errors;
        EXPECT_TRUE(load_ldf_bus(*parse_device_text("virtual:" + demo).named, tables, errors));
        file = std::make_unique<ldf::LDF>(demo, false);
        nodes = diag_nodes(*file);
        PortSettings settings;
        settings.open_flag = 0;
        TransceiverEnvironment env;
        env.clock = &clock;
        env.realtime = false;
        env.opener = [this](const DeviceRequest& request, const MessageSink&) {
            auto owned = std::make_unique<VirtualBus>(tables, clock, request.line);
            bus = owned.get();
            return owned;
        };
        transceiver = std::make_unique<CTransceiver_Lin>(settings, env);
        link = std::make_unique<TransceiverLink>(*transceiver, clock, [this] { step_ms(); });
        client = std::make_unique<DiagClient>(*link, clock);
    }

    void step_ms() {
        for (int i = 0; i < 20; ++i) {
            clock.advance(50);
            std::vector<RxByte> got;
            bus->read(got, 0);
            if (got.empty()) transceiver->byte_input(0, true, line_error::idle, clock.now());
            for (const RxByte& rx : got)
                transceiver->byte_input(rx.byte, false, rx.error, clock.now());
        }
    }

    DiagExchange ask(std::uint8_t nad, const std::string& line, const NodeIdentity& who = {}) {
        std::vector<std::string> words = split_words(line);
        const std::string word = words.front();
        words.erase(words.begin());
        const BuiltRequest built = build_request(word, words, who);
        EXPECT_EQ(built.error, "");
        return client->transact(nad, built.message);
    }

    ManualClock clock{1'000'000};
    BusTables tables;
    std::unique_ptr<ldf::LDF> file;
    std::vector<DiagNode> nodes;
    VirtualBus* bus = nullptr;
    std::unique_ptr<CTransceiver_Lin> transceiver;
    std::unique_ptr<TransceiverLink> link;
    std::unique_ptr<DiagClient> client;
};

TEST(DemoBus, ReadByIdentifierZeroGivesEachSlavesProductIdentification) {
    DemoBus d;
    ASSERT_EQ(d.nodes.size(), 3u);
    const char* expected[] = {
        "product identification: supplier 0x0a5e, function 0x0101, variant 1",
        "product identification: supplier 0x0a5e, function 0x0102, variant 1",
        "product identification: supplier 0x0a5e, function 0x0201, variant 3",
    };
    for (std::size_t i = 0; i < d.nodes.size(); ++i) {
        const DiagNode& node = d.nodes[i];
        d.client->set_timings(node.timings);
        const DiagExchange x = d.ask(node.nad, "read-id 0", node.identity);
        EXPECT_TRUE(x.positive()) << node.name << ": " << x.text();
        EXPECT_EQ(x.response_nad, node.nad) << node.name;
        EXPECT_EQ(x.text(), expected[i]) << node.name;
    }
}

TEST(DemoBus, AssignNadMakesTheSlaveAnswerTheNewNadOnly) {
    DemoBus d;
    const DiagNode& left = d.nodes[0];
    ASSERT_EQ(left.nad, 0x11);
    DiagExchange x = d.ask(0x11, "assign-nad 0x0A", left.identity);
    ASSERT_TRUE(x.positive()) << x.text();
    EXPECT_EQ(x.text(), "AssignNAD done");
    x = d.ask(0x11, "read-id 0");
    EXPECT_EQ(x.error, "time-out: no response from NAD 0x11 within 1000 ms");
    x = d.ask(0x0A, "read-id 0");
    EXPECT_TRUE(x.positive()) << x.text();
    EXPECT_EQ(x.response_nad, 0x0A);
    // The other slaves are where they were.
    EXPECT_TRUE(d.ask(0x12, "tester-present").positive());
}

TEST(DemoBus, VehicleIdentificationComesInFirstAndConsecutiveFrames) {
    DemoBus d;
    const DiagExchange x = d.ask(0x20, "read-did 0xf190");
    ASSERT_TRUE(x.positive()) << x.text();
    EXPECT_EQ(x.received.size(), 4u);
    EXPECT_EQ(x.received[0][1], 0x10);
    EXPECT_EQ(x.text(), "data identifier 0xf190: \"TVKRAINSENSOR0020\"");
    EXPECT_EQ(x.response.size(), 20u);
}

TEST(DemoBus, FrameMovedByNodeConfigurationAnswersItsNewIdentifier) {
    DemoBus d;
    // DoorLeft_Status (message id 0x0011) from 0x20 to 0x25: protected 0x25 is 0x25.
    ASSERT_TRUE(d.ask(0x11, "assign-frame-id 0x0011 0x25 0x0a5e").positive());
    DiagExchange x = d.ask(0x11, "read-id 0x11");
    EXPECT_EQ(x.text(), "message id 0x0011: protected identifier 0x25 (frame 0x25)");
    RecordQueue trace;
    d.transceiver->subscribe(trace);
    auto slave_answers = [&](std::uint8_t id) {
        trace.clear();
        d.transceiver->send_frame({id, {}, ChecksumModel::enhanced, 8});
        // Past the frame's longest time and the read delay: its record is finished.
        for (int i = 0; i < 40; ++i)
            d.step_ms();
        std::vector<TraceEntry> got;
        trace.pop_batch(got, 100);
        // The header's echo alone is a frame nobody answered.
        return got.size() == 1 && got[0].record.protected_id() == protected_id(id) &&
               got[0].record.state == FrameState::ok;
    };
    EXPECT_TRUE(slave_answers(0x25));
    EXPECT_FALSE(slave_answers(0x20));
    d.transceiver->unsubscribe(trace);
}

TEST(DemoBus, RequestWithABadChecksumIsIgnored) {
    DemoBus d;
    // The rain sensor's read by identifier, its checksum off by one.
    std::vector<std::uint8_t> frame = {0x55, 0x3C, 0x20, 0x06, 0xB2, 0x00, 0xFF, 0x7F, 0xFF, 0xFF};
    frame.push_back(static_cast<std::uint8_t>(
        classic_checksum(std::span<const std::uint8_t>(frame).subspan(2)) + 1));
    d.bus->set_break(true);
    d.clock.advance(700);
    d.bus->set_break(false);
    d.bus->write(frame);
    for (int i = 0; i < 60; ++i)
        d.step_ms();
    EXPECT_FALSE(d.link->poll_response().has_value());
    // The same request intact is answered.
    EXPECT_TRUE(d.ask(0x20, "read-id 0").positive());
}

// The demo cluster on a transceiver with its receive thread, in real time.
std::unique_ptr<CTransceiver_Lin> real_time_demo() {
    TransceiverEnvironment env;
    env.realtime = false;
    env.opener = standard_device_opener();
    PortSettings settings;
    settings.device = "virtual:" + demo;
    return std::make_unique<CTransceiver_Lin>(settings, env);
}

// The job the dialog runs: on its own thread, beside the transceiver's receive thread.
TEST(DemoBus, JobRunsAnExchangeOnItsThreadAndCancelsOnDestruction) {
    const std::unique_ptr<CTransceiver_Lin> owned = real_time_demo();
    ASSERT_TRUE(owned->port_open());
    CTransceiver_Lin& transceiver = *owned;
    auto wait = [](const DiagJob& job) {
        for (int i = 0; i < 5000 && !job.done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return job.done();
    };
    {
        // Nobody at 0x33: the job is left while it waits for the answer.
        DiagJob abandoned(transceiver, SteadyClock::instance(), {}, 0x33, {0x3E, 0x00});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    DiagJob job(transceiver, SteadyClock::instance(), {}, 0x11,
                {0xB2, 0x00, 0xFF, 0x7F, 0xFF, 0xFF});
    ASSERT_TRUE(wait(job));
    EXPECT_TRUE(job.result().positive()) << job.result().text();
    EXPECT_EQ(job.result().response,
              (std::vector<std::uint8_t>{0xF2, 0x5E, 0x0A, 0x01, 0x01, 0x01}));
}

// The simulated master running "Configuration" sends the command entries' requests itself;
// the rain sensor answers the slave response header after them.
TEST(DemoBus, SimulatedMasterRunsTheConfigurationTableWithAnswers) {
    BusTables tables;
    std::vector<std::string> errors;
    ASSERT_TRUE(load_ldf_bus(*parse_device_text("virtual:" + demo + "?master=Configuration").named,
                             tables, errors));
    ManualClock clock(1'000'000);
    VirtualBus bus(tables, clock, LineSettings{});
    std::vector<RxByte> got;
    for (int ms = 0; ms < 130; ++ms) {
        clock.advance(1000);
        bus.read(got, 0);
    }
    std::vector<std::uint8_t> bytes;
    for (const RxByte& b : got)
        bytes.push_back(b.byte);
    const std::vector<std::uint8_t> header = {0x00, 0x55, 0x7D};
    const auto at = std::search(bytes.begin(), bytes.end(), header.begin(), header.end());
    ASSERT_NE(at, bytes.end());
    ASSERT_GE(bytes.end() - at, 12);
    const std::vector<std::uint8_t> answer(at + 3, at + 11);
    EXPECT_EQ(answer, (std::vector<std::uint8_t>{0x20, 0x06, 0xF2, 0x5E, 0x0A, 0x01, 0x02, 0x03}));
    EXPECT_EQ(at[11], classic_checksum(answer));
}

// The demo's "Configuration" table run as the LDF run dialog runs it, in real time.
TEST(DemoBus, ConfigurationScheduleGetsEverySlaveResponse) {
    const ldf::LDF file(demo, false);
    const RuntimeTables rt = convert_ldf(file);
    int schedule = -1;
    for (std::size_t i = 0; i < rt.schedules.size(); ++i)
        if (rt.schedules[i].name == "Configuration") schedule = static_cast<int>(i);
    ASSERT_GE(schedule, 0);
    const std::unique_ptr<CTransceiver_Lin> owned = real_time_demo();
    ASSERT_TRUE(owned->port_open());
    CTransceiver_Lin& transceiver = *owned;
    ScheduleRun run(rt, transceiver, SteadyClock::instance(), false);
    run.select_schedule(schedule);
    run.set_one_turn(true);
    run.start();
    for (int i = 0; i < 5000 && run.running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto outcomes = run.take_outcomes();
    const auto& entries = rt.schedules[static_cast<std::size_t>(schedule)].entries;
    int responses = 0;
    for (const SlotOutcome& o : outcomes) {
        EXPECT_EQ(o.evaluation.state_text, "ok") << entries[static_cast<std::size_t>(o.entry)].text;
        if (entries[static_cast<std::size_t>(o.entry)].kind != RtEntry::Kind::slave_response)
            continue;
        ++responses;
        // The rain sensor answers the free-format read by identifier before it.
        EXPECT_EQ(o.evaluation.data,
                  (std::vector<std::uint8_t>{0x20, 0x06, 0xF2, 0x5E, 0x0A, 0x01, 0x02, 0x03}));
    }
    EXPECT_EQ(outcomes.size(), entries.size());
    EXPECT_EQ(responses, 1);
}

} // namespace
} // namespace tarvek::diag

namespace tarvek::diag {
namespace {

TEST(DemoBus, TheExchangeIsWhatTheMonitorSawFrameByFrame) {
    DemoBus d;
    d.transceiver->queue().clear();
    const DiagExchange x = d.ask(0x20, "read-did 0xf190");
    ASSERT_TRUE(x.positive()) << x.text();
    std::vector<TraceEntry> monitor;
    d.transceiver->queue().pop_batch(monitor, 1000);
    std::vector<DiagFrame> requests;
    std::vector<DiagFrame> responses;
    for (const TraceEntry& e : monitor) {
        const LinFrameRecord& r = e.record;
        if (!e.is_record() || r.state != FrameState::ok || r.data_length != 8) continue;
        DiagFrame frame;
        std::copy_n(r.data, 8, frame.begin());
        if (r.protected_id() == protected_id(master_request_id)) requests.push_back(frame);
        if (r.protected_id() == protected_id(slave_response_id)) responses.push_back(frame);
    }
    EXPECT_EQ(requests, x.sent);
    EXPECT_EQ(responses, x.received);
}

} // namespace
} // namespace tarvek::diag
