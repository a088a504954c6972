// Every command that reads a bus with a description file reads each frame with the length the
// file gives it, as monitor --ldf does: the same traffic gives the same record whichever
// command saw it.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture_file.h"
#include "cli/json_value.h"
#include "cli_harness.h"
#include "lin/lin_rules.h"
#include "live_session.h"
#include "scratch_dir.h"
#include "serial/pty_pair.h"

namespace tarvek::cli {
namespace {

// A bus whose slave answers 0x10 with two data bytes and a checksum of neither model, its
// master sending that header every 10 ms. With the length known the answer is whole and reads
// as "Checksum"; by the passive rule it waits for more bytes and ends as "Timeout".
std::string bus_text(int bytes, const std::string& fault = "wrong_checksum") {
    std::string data;
    for (int i = 0; i < bytes; ++i)
        data += " 1" + std::to_string(i + 1);
    return "slave 0x10 enhanced" + data + "\nfault 0x10 " + fault + "\nheader 0x10 10\n";
}

std::string ldf_text(int bytes, const std::string& kbps) {
    std::string signals, placements;
    for (int i = 0; i < bytes; ++i) {
        const std::string name = "S" + std::to_string(i);
        signals += name + ": 8, 0, Slave, Master; ";
        placements += name + ", " + std::to_string(8 * i) + "; ";
    }
    return "LIN_description_file;\n"
           "LIN_protocol_version = \"2.1\";\n"
           "LIN_language_version = \"2.1\";\n"
           "LIN_speed = " +
           kbps +
           " kbps;\n"
           "Nodes { Master: Master, 10 ms, 0.1 ms; Slaves: Slave; }\n"
           "Signals { " +
           signals +
           "C: 8, 0, Master, Slave; }\n"
           "Frames {\n"
           "  Status: 0x10, Slave, " +
           std::to_string(bytes) + " { " + placements +
           "}\n"
           "  Command: 0x11, Master, 1 { C, 0; }\n"
           "}\n"
           "Schedule_tables { T { Command delay 10 ms; } }\n";
}

struct Cluster {
    test::ScratchDir dir;
    std::string ldf(int bytes, const std::string& kbps = "19.2") {
        const auto path = dir.path / ("status" + std::to_string(bytes) + "_" + kbps + ".ldf");
        test::write_file(path, ldf_text(bytes, kbps));
        return path.string();
    }
    std::string bus(int bytes, const std::string& fault = "wrong_checksum") {
        const auto path = dir.path / ("status" + std::to_string(bytes) + "_" + fault + ".bus");
        test::write_file(path, bus_text(bytes, fault));
        return "virtual:" + path.string();
    }
};

struct Seen {
    int state = -1;
    int length = -1;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
    *os << "{state " << s.state << ", length " << s.length << "}";
}

// The records of identifier 0x10 (protected 0x50) on `port` among JSON lines; a frame the end
// of the command cut is left out, as it ends alike whatever its length.
std::vector<Seen> status_records(const std::string& text, int port = 0) {
    std::vector<Seen> seen;
    for (const std::string& line : lines(text)) {
        std::string error;
        const auto v = parse_json(line, error);
        if (!v || !v->find("seq") || v->find("cut") || text_of(*v, "header") != "00 55 50")
            continue;
        if (port != 0 && text_of(*v, "port") != std::to_string(port)) continue;
        seen.push_back({std::stoi(text_of(*v, "state")), std::stoi(text_of(*v, "length"))});
    }
    return seen;
}

std::vector<Seen> status_records(const std::filesystem::path& capture) {
    std::vector<Seen> seen;
    for (const CaptureRecord& r : test::read_capture_file(capture))
        if (test::frame_id(r) == 0x10 && r.record.header[1] == 0x55 && !r.cut)
            seen.push_back({static_cast<int>(r.record.state), r.record.data_length});
    return seen;
}

Seen checksum_of(int length) {
    return {static_cast<int>(FrameState::checksum), length};
}

void expect_all(const std::vector<Seen>& seen, const Seen& expected, const std::string& who) {
    EXPECT_FALSE(seen.empty()) << who << " saw no frame 0x10";
    for (const Seen& s : seen)
        EXPECT_EQ(s, expected) << who;
}

TEST(KnownLengths, ASessionRecordsEachPortsFramesAsTheMonitorDoes) {
    Cluster cluster;
    const std::string two = cluster.ldf(2), four = cluster.ldf(4);
    const CliResult monitor = run({"monitor", "--ldf", two, "--count", "4", cluster.bus(2)});
    ASSERT_EQ(monitor.code, 0) << monitor.err;
    const std::vector<Seen> monitored = status_records(monitor.out);
    expect_all(monitored, checksum_of(2), "monitor");

    // Two ports, each with its own file: port 2's frame is four bytes long.
    SessionOptions options;
    options.device = cluster.bus(2);
    options.more_devices = {cluster.bus(4)};
    options.port_ldf = {two, four};
    LiveSession s(options);
    ASSERT_TRUE(s.session) << s.err.str();
    EXPECT_EQ(text_of(s.waited(R"("port":1,"id":16)"), "state"), "3");
    EXPECT_EQ(text_of(s.waited(R"("port":2,"id":16)"), "state"), "3");
    EXPECT_EQ(s.finish(), 0) << s.err.str();
    const std::vector<Seen> first = status_records(s.out.str(), 1);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), monitored.front());
    expect_all(first, checksum_of(2), "session port 1");
    expect_all(status_records(s.out.str(), 2), checksum_of(4), "session port 2");
}

// A line that flags no break (a pty, many USB adapters): a header nobody answers, then the
// next header with its answer. At 1200 bit/s a 2-byte frame's longest time has run out 85 ms
// after its identifier, an 8-byte frame's has not: without the length the open frame would
// take the next header's bytes as its answer.
void unanswered_then_answered(PtyPair& pty) {
    const std::uint8_t pid = protected_id(0x10);
    const std::vector<std::uint8_t> data = {0x11, 0x12};
    pty.write({0x00, sync_byte, pid});
    std::this_thread::sleep_for(std::chrono::milliseconds(85));
    pty.write({0x00, sync_byte, pid, data[0], data[1], enhanced_checksum(pid, data)});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

TEST(KnownLengths, AnUnansweredHeaderEndsAlikeInTheSessionAndTheMonitor) {
    Cluster cluster;
    const std::string ldf = cluster.ldf(2);
    const std::vector<Seen> expected = {{static_cast<int>(FrameState::no_answer), 0},
                                        {static_cast<int>(FrameState::ok), 2}};

    PtyPair monitor_line;
    ASSERT_TRUE(monitor_line.ok());
    SharedText monitor_text;
    std::ostream monitor_out(&monitor_text);
    std::ostringstream monitor_err;
    std::thread monitor([&] {
        std::istringstream in;
        run_cli({"monitor", "--baud", "1200", "--ldf", ldf, monitor_line.path()},
                {in, monitor_out, monitor_err});
    });
    // Wake-up bytes until the monitor shows one: its port is open.
    for (int i = 0; i < 250 && monitor_text.text().find("wakeup") == std::string::npos; ++i) {
        monitor_line.write({wakeup_byte});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    unanswered_then_answered(monitor_line);
    monitor_line.close_master(); // the device goes away: the monitor ends
    monitor.join();
    EXPECT_EQ(status_records(monitor_text.text()), expected) << monitor_err.str();

    PtyPair session_line;
    ASSERT_TRUE(session_line.ok());
    SessionOptions options;
    options.device = session_line.path();
    options.ldf = ldf;
    options.baud = 1200;
    LiveSession s(options);
    ASSERT_TRUE(s.session) << s.err.str();
    unanswered_then_answered(session_line);
    EXPECT_EQ(s.finish(), 0) << s.err.str();
    EXPECT_EQ(status_records(s.out.str()), expected) << s.out.str();
}

// check runs the port at the file's speed: a file of 1.2 kbit/s gives the same line.
TEST(KnownLengths, ALiveCheckTellsAnUnansweredHeaderAsNoResponse) {
    Cluster cluster;
    const std::string ldf = cluster.ldf(2, "1.2");
    PtyPair line;
    ASSERT_TRUE(line.ok());
    CliResult check;
    std::thread checking([&] {
        check = run({"check", "--ldf", ldf, "--duration", "2", line.path()});
    });
    // The traffic goes on past the check's end; what came before its port was open is lost.
    for (int i = 0; i < 6; ++i)
        unanswered_then_answered(line);
    checking.join();
    EXPECT_EQ(check.code, 1) << check.err;
    const std::vector<std::string> out = lines(check.out);
    ASSERT_FALSE(out.empty()) << check.err;
    std::string error;
    const auto summary = parse_json(out.back(), error);
    ASSERT_TRUE(summary) << out.back();
    const JsonValue* findings = summary->find("findings");
    ASSERT_NE(findings, nullptr) << out.back();
    EXPECT_NE(text_of(*findings, "no_response"), "0") << check.out;
    EXPECT_EQ(text_of(*findings, "length"), "0") << check.out;
    EXPECT_EQ(text_of(*findings, "checksum"), "0") << check.out;
}

TEST(KnownLengths, RunDiagAndReplayReadTheBusWithTheFilesLengths) {
    Cluster cluster;
    const std::string ldf = cluster.ldf(2), bus = cluster.bus(2);

    const auto run_pcap = cluster.dir.path / "run.pcapng";
    const CliResult ran = run({"run", "--turns", "6", "--pcap", run_pcap.string(), ldf, bus});
    ASSERT_EQ(ran.code, 0) << ran.err;
    expect_all(status_records(run_pcap), checksum_of(2), "run");

    // The node answers no diagnostic request: the exchange times out, the bus goes on.
    const auto diag_pcap = cluster.dir.path / "diag.pcapng";
    const CliResult diag = run(
        {"diag", "--ldf", ldf, "--nad", "0x20", "--pcap", diag_pcap.string(), bus, "read-id", "0"});
    ASSERT_EQ(diag.code, 1) << diag.err;
    expect_all(status_records(diag_pcap), checksum_of(2), "diag");

    // A capture in which nobody answered 0x10, replayed where its slave answers: the replay's
    // headers and the bus's own master's are read with the file's length.
    const auto unanswered = cluster.dir.path / "unanswered.pcapng";
    const CliResult captured = run(
        {"monitor", "--count", "3", "--pcap", unanswered.string(), cluster.bus(2, "no_answer")});
    ASSERT_EQ(captured.code, 0) << captured.err;
    const CliResult replayed = run({"replay", "--ldf", ldf, unanswered.string(), bus});
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    expect_all(status_records(replayed.out), checksum_of(2), "replay");
}

} // namespace
} // namespace tarvek::cli
