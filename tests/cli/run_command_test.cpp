#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "capture_file.h"
#include "cli_harness.h"
#include "lin/lin_rules.h"
#include "scratch_dir.h"
#include "serial/pty_pair.h"

namespace tarvek::cli {
namespace {

const std::string demo_ldf = TARVEK_SOURCE_DIR "/examples/demo.ldf";
const std::string demo_bus = "virtual:" + demo_ldf;

TEST(RunCommand, TurnsRunTheTableInOrderAndTheSlavesAnswer) {
    const CliResult r = run({"run", "--turns", "2", demo_ldf, demo_bus});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto out = lines(r.out);
    const char* table[] = {"BCM_Command", "DoorLeft_Status", "DoorRight_Status", "Rain_Status"};
    ASSERT_EQ(out.size(), 8u) << r.out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(field(out[i], "frame"), "\"" + std::string(table[i % 4]) + "\"") << out[i];
        EXPECT_EQ(field(out[i], "state"), "\"ok\"") << out[i];
    }
    EXPECT_EQ(field(out[0], "time_ms"), "0.00");
    // The slot's delay, one slot later: DoorLeft_Status follows BCM_Command's 10 ms.
    EXPECT_NEAR(std::stod(field(out[1], "time_ms")), 10.0, 5.0);
    // The door module's counter moves from one turn to the next; signals come decoded.
    EXPECT_EQ(field(out[1], "data"), "\"00 fd 00\"");
    EXPECT_EQ(field(out[5], "data"), "\"00 fd 01\"");
    EXPECT_NE(out[1].find("\"DoorLockLeft\":\"Locked\""), std::string::npos) << out[1];
}

// The run's lines beside what `monitor` records of the same bus (the run's --pcap and --csv,
// written from the transceiver's own trace): one record per slot, the same frame, bytes and state.
TEST(RunCommand, EachLineIsTheMonitorsRecordOfItsSlot) {
    const struct {
        const char* what;
        std::string device;
        std::vector<std::string> options;
        std::size_t slots;
    } cases[] = {
        {"slaves answer", demo_bus, {"--turns", "2"}, 8},
        {"no slaves: their headers go unanswered", "virtual", {"--turns", "1"}, 4},
        {"node configuration", demo_bus, {"--schedule", "Configuration", "--turns", "1"}, 4},
    };
    const std::map<std::string, FrameState> states = {{"ok", FrameState::ok},
                                                      {"No_Answer", FrameState::no_answer},
                                                      {"Checksum", FrameState::checksum}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchDir dir;
        const auto pcap = dir.path / "bus.pcapng";
        const auto csv = dir.path / "bus.csv";
        std::vector<std::string> args = {"run", "--pcap", pcap.string(), "--csv", csv.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {demo_ldf, c.device});
        const CliResult r = run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        const auto out = lines(r.out);
        ASSERT_EQ(out.size(), c.slots) << r.out;
        const std::vector<CaptureRecord> bus = test::read_capture_file(pcap);
        ASSERT_EQ(bus.size(), out.size());
        EXPECT_EQ(test::read_capture_file(csv).size(), bus.size());
        std::set<std::string> seen;
        for (std::size_t i = 0; i < out.size(); ++i) {
            SCOPED_TRACE(out[i]);
            EXPECT_EQ(std::to_string(test::frame_id(bus[i])), field(out[i], "id"));
            EXPECT_EQ("\"" + test::data_of(bus[i]) + "\"", field(out[i], "data"));
            const std::string state = field(out[i], "state");
            seen.insert(state);
            ASSERT_TRUE(states.count(state.substr(1, state.size() - 2)));
            EXPECT_EQ(bus[i].record.state, states.at(state.substr(1, state.size() - 2)));
        }
        // The comparison covers answers that came and answers that did not.
        if (c.device == "virtual") {
            EXPECT_TRUE(seen.count("\"No_Answer\""));
        }
    }
}

TEST(RunCommand, AnotherScheduleTableByName) {
    const CliResult r =
        run({"run", "--schedule", "Configuration", "--turns", "1", demo_ldf, demo_bus});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 4u) << r.out;
    EXPECT_EQ(field(out[0], "frame"), "\"MasterReq\"");
    EXPECT_EQ(field(out[0], "data"), "\"11 06 b1 5e 0a 11 00 20\""); // assign frame id
    EXPECT_EQ(field(out[3], "frame"), "\"SlaveResp\"");
    // The node the read-by-identifier addressed answers once its P2_min has passed.
    EXPECT_EQ(field(out[3], "state"), "\"ok\"");
}

TEST(RunCommand, BadArgumentsAndFilesThatCannotRun) {
    test::ScratchDir dir;
    const auto no_schedule = dir.path / "no_schedule.ldf";
    test::write_file(no_schedule, "LIN_description_file;\nLIN_protocol_version = \"2.0\";\n"
                                  "LIN_language_version = \"2.0\";\nLIN_speed = 19.2 kbps;\n"
                                  "Nodes { Master: M, 10 ms, 0.1 ms; Slaves: S; }\n");
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {{"run", demo_ldf}, 2, "needs FILE.ldf and DEVICE"},
        {{"run", "--turns", "0", demo_ldf, "virtual"}, 2, "--turns must be 1..1000000"},
        {{"run", "--schedule", "Nope", demo_ldf, "virtual"}, 2, "no schedule table 'Nope'"},
        {{"run", "--fast", demo_ldf, "virtual"}, 2, "unknown option --fast"},
        {{"run", (dir.path / "none.ldf").string(), "virtual"}, 2, "cannot read"},
        {{"run", no_schedule.string(), "virtual"}, 1, "Errors - no 'description-file' running"},
        // The reader refused the table's only entry ("delay 10" without its unit).
        {{"run", TARVEK_TEST_DATA "/ldf/errors.ldf", "virtual"},
         1,
         "schedule table 'Normal' has no entries to run"},
        {{"run", demo_ldf, "/dev/tarvek-no-such-adapter"}, 2, "Could not open communication port"},
        {{"run", "--pcap", "/nonexistent/bus.pcapng", demo_ldf, "virtual"},
         2,
         "tarvek-cli run: cannot write '/nonexistent/bus.pcapng'"},
        // A recording over the file it runs would destroy it.
        {{"run", "--csv", demo_ldf, demo_ldf, "virtual"}, 2, demo_ldf.c_str()},
    };
    for (const auto& c : cases) {
        const CliResult r = run(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST(RunCommand, ADeviceThatGoesAwayEndsTheRunWithExitOne) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    std::ostringstream out, err;
    int code = -1;
    std::thread runner([&] {
        std::istringstream in;
        code = run_cli({"run", demo_ldf, pty.path()}, {in, out, err});
    });
    // The master's first header reaches the other side: the run is on, with the first slot of
    // the first table (a break is no byte on a pseudo-terminal).
    const std::vector<std::uint8_t> header = pty.read(2);
    ASSERT_GE(header.size(), 2u);
    EXPECT_EQ(header[0], sync_byte);
    EXPECT_EQ(header[1], protected_id(0x10));
    pty.close_master();
    runner.join(); // without --turns only the lost device ends it
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.str().find("Communication port 'COM1' lost (" + pty.path() + ")"),
              std::string::npos)
        << err.str();
}

TEST(RunCommand, AnOutputThatCannotBeWrittenEndsTheRun) {
    const CliResult r = run_to_full_disk({"run", demo_ldf, demo_bus});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("tarvek-cli run: cannot write the output"), std::string::npos) << r.err;
}

} // namespace
} // namespace tarvek::cli
