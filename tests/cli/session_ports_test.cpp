/*
 * Runs sessions that hold several buses at once and checks that commands, records, statistics,
 * recordings and errors stay with the right port. Ports are numbered from 1 in the order of the
 * devices: `device` first, then `more_devices`. Most tests send a command through LiveSession,
 * wait for the record it causes, and read the session's whole output after finish(), which gives
 * the exit code. The last test goes through the command line instead, with commands on standard
 * input.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "cli/json_value.h"
#include "cli/session.h"
#include "cli_harness.h"
#include "live_session.h"
#include "scratch_dir.h"
#include "serial/pty_pair.h"

namespace tarvek::cli {
namespace {

// Port 1 and port 2 on two demo buses (or the devices given), the demo's file on each.
SessionOptions two_buses(const std::string& first = demo_bus,
                         std::optional<std::string> record = {}) {
    // `ldf` without a port serves both buses. A test that needs different files per port fills
    // `port_ldf` instead, as the one on description files does.
    SessionOptions options;
    options.device = first;
    options.more_devices = {demo_bus};
    options.ldf = demo_ldf;
    options.record = std::move(record);
    return options;
}

// (port, frame identifier) of every record among JSON lines.
std::set<std::pair<std::string, std::string>> ports_and_ids(const std::string& text) {
    // Being a set, it drops repeats and order: two recordings compare equal when the same frames
    // were seen on the same ports, however often and in whatever order.
    std::set<std::pair<std::string, std::string>> seen;
    for (const std::string& line : lines(text)) {
        std::string error;
        const auto v = parse_json(line, error);
        // Replies and other lines without a sequence number share the output with the records, so
        // they are passed over here.
        if (!v || !v->find("seq")) continue;
        const std::string header = text_of(*v, "header");
        // Guards the subtraction below: with an empty header, as a wake-up has, size() - 2 would
        // wrap round and substr would throw.
        if (header.size() < 2) continue;
        // Takes the last byte of the header as it stands on the wire, parity bits included: "00 55
        // f0" gives "f0".
        seen.emplace(text_of(*v, "port"), header.substr(header.size() - 2));
    }
    return seen;
}

TEST(SessionPorts, AFrameSentOnPortTwoIsOnPortTwoOnlyAndAWaitLooksWhereItIsTold) {
    LiveSession s(two_buses());
    ASSERT_TRUE(s.session) << s.err.str();
    ASSERT_TRUE(s.ok(R"({"cmd":"send","port":2,"frame":"Rain_Status"})"));
    const JsonValue rain = s.waited(R"("port":2,"frame":"Rain_Status")");
    EXPECT_EQ(text_of(rain, "port"), "2");
    EXPECT_EQ(text_of(rain, "state_text"), "");
    // Port 1 saw no header, so a wait there times out.
    EXPECT_EQ(s.refusal(R"({"cmd":"wait","port":1,"frame":"Rain_Status","timeout_ms":300})"),
              "timeout");
    // Without a port a wait takes the first match of any bus.
    ASSERT_TRUE(s.ok(R"({"cmd":"send","port":1,"frame":"BCM_Command","data":"01 02 03 04"})"));
    EXPECT_EQ(text_of(s.waited(R"("frame":"BCM_Command")"), "port"), "1");
    EXPECT_EQ(s.finish(), 0);
    // 0x30 is Rain_Status's protected identifier, 0x50 BCM_Command's.
    EXPECT_EQ(ports_and_ids(s.out.str()),
              (std::set<std::pair<std::string, std::string>>{{"2", "f0"}, {"1", "50"}}));
}

// A silent port holds the others' records back until they are surely in time order; a wait
// counts its time-out in bus time, so a short one still gets a frame that came at once.
TEST(SessionPorts, AShortWaitGetsItsFrameWhileAnotherPortIsSilent) {
    SessionOptions options;
    options.device = "virtual";
    options.more_devices = {"virtual"};
    // Both buses are bare and no command ever goes to port 2, so it stays silent for the whole
    // test.
    LiveSession s(options);
    ASSERT_TRUE(s.session) << s.err.str();
    for (int i = 0; i < 3; ++i) {
        // Identifier 16 is sent with its data, so the frame is complete without a node to answer
        // it.
        ASSERT_TRUE(s.ok(R"({"cmd":"send","port":1,"id":16,"data":"01"})"));
        // The 60 replaces the usual time-out of the wait with a short one. Three rounds show that
        // the delay does not build up from frame to frame.
        EXPECT_EQ(text_of(s.waited(R"("port":1,"id":16)", 60), "port"), "1") << i;
    }
    EXPECT_EQ(s.finish(), 0);
}

TEST(SessionPorts, ACommandOnABusMustNameAnOpenPort) {
    LiveSession s(two_buses());
    ASSERT_TRUE(s.session) << s.err.str();
    const std::string name_one =
        "several buses are open: name one with \"port\" (the session's ports are 1, 2)";
    // These commands act on a single bus, so with two open there is no default to fall back on.
    // wait, stats and record are left out because they accept a missing port and then cover all
    // buses.
    const char* on_one_bus[] = {
        R"({"cmd":"schedule","table":"Normal"})",
        R"({"cmd":"send","frame":"Rain_Status"})",
        R"({"cmd":"wakeup"})",
        R"({"cmd":"sleep"})",
        R"({"cmd":"set","signal":"WiperMode","value":"Fast"})",
        R"({"cmd":"simulate","nodes":[]})",
        R"({"cmd":"fault","frame":"Rain_Status","kind":"no_answer"})",
        R"({"cmd":"diag","nad":32,"service":"read-id","args":[0]})",
    };
    for (const char* command : on_one_bus)
        EXPECT_EQ(s.refusal(command), name_one) << command;
    // There are two kinds of refusal. A whole number that names no open port, 0 included, gets "no
    // port N". A value that is no whole number, such as the string "2" or 1.5, is told what "port"
    // has to be. The last row has a valid port, so its error is about the command alone.
    const struct {
        const char* command;
        const char* error;
    } not_open[] = {
        {R"({"cmd":"send","port":3,"frame":"Rain_Status"})",
         "no port 3: the session's ports are 1, 2"},
        {R"({"cmd":"wait","port":0,"frame":"Rain_Status"})",
         "no port 0: the session's ports are 1, 2"},
        {R"({"cmd":"record","port":9,"path":"never.jsonl"})",
         "no port 9: the session's ports are 1, 2"},
        {R"({"cmd":"stats","port":"2"})",
         "\"port\" is a port number: the session's ports are 1, 2"},
        {R"({"cmd":"schedule","port":1.5,"table":"Normal"})",
         "\"port\" is a port number: the session's ports are 1, 2"},
        {R"({"cmd":"frobnicate","port":1})", "unknown command 'frobnicate'"},
    };
    for (const auto& c : not_open)
        EXPECT_EQ(s.refusal(c.command), c.error) << c.command;
    // Named, the same commands act.
    EXPECT_TRUE(s.ok(R"({"cmd":"wakeup","port":2})"));
    EXPECT_TRUE(s.ok(R"({"cmd":"set","port":1,"signal":"WiperMode","value":"Fast"})"));
    EXPECT_EQ(s.finish(), 0);

    // One device needs no port, and takes its own.
    LiveSession one("virtual", false);
    ASSERT_TRUE(one.session) << one.err.str();
    EXPECT_TRUE(one.ok(R"({"cmd":"wakeup"})"));
    EXPECT_TRUE(one.ok(R"({"cmd":"wakeup","port":1})"));
    EXPECT_EQ(one.refusal(R"({"cmd":"wakeup","port":2})"), "no port 2: the session's port is 1");
    EXPECT_EQ(one.finish(), 0);
}

TEST(SessionPorts, EachBusHasItsOwnDescriptionFileValuesAndSchedule) {
    SessionOptions options;
    options.device = "virtual";
    options.more_devices = {demo_bus};
    // The entries go by position, the second being port 2's. The refusal below shows that port 1
    // has no file to look signals up in.
    options.port_ldf = {"", demo_ldf};
    LiveSession s(options);
    ASSERT_TRUE(s.session) << s.err.str();
    // With several ports the hint names the one that lacks a file, as `--ldf 1=FILE`; a session on
    // one device says `--ldf FILE`.
    EXPECT_EQ(s.refusal(R"({"cmd":"set","port":1,"signal":"WiperMode","value":"Fast"})"),
              "no description file: start the session with --ldf 1=FILE");
    ASSERT_TRUE(s.ok(R"({"cmd":"set","port":2,"signal":"WiperMode","value":"Fast"})"));
    ASSERT_TRUE(s.ok(R"({"cmd":"schedule","port":2,"table":"Normal"})"));
    EXPECT_EQ(signal_text(s.waited(R"("port":2,"frame":"BCM_Command")"), "WiperMode"), "Fast");
    // The schedule of port 2 leaves port 1 free for a frame of its own, decoded by no file.
    ASSERT_TRUE(s.ok(R"({"cmd":"send","port":1,"id":16,"data":"01"})"));
    // Without a file the record carries the identifier and the bytes but no "frame" member, so
    // find gives a null pointer.
    const JsonValue own = s.waited(R"("port":1,"id":16)");
    EXPECT_EQ(text_of(own, "data"), "01");
    EXPECT_EQ(own.find("frame"), nullptr);
    EXPECT_EQ(s.finish(), 0);

    // Both with the file: a value set on one bus is not the other's.
    LiveSession both(two_buses());
    ASSERT_TRUE(both.session) << both.err.str();
    ASSERT_TRUE(both.ok(R"({"cmd":"set","port":2,"signal":"WiperMode","value":"Fast"})"));
    ASSERT_TRUE(both.ok(R"({"cmd":"schedule","port":1,"table":"Normal"})"));
    // Both schedules run at the same time; starting one neither stops nor blocks the other.
    ASSERT_TRUE(both.ok(R"({"cmd":"schedule","port":2,"table":"Normal"})"));
    EXPECT_EQ(signal_text(both.waited(R"("port":2,"frame":"BCM_Command")"), "WiperMode"), "Fast");
    const JsonValue first = both.waited(R"("port":1,"frame":"BCM_Command")");
    EXPECT_EQ(text_of(first, "port"), "1");
    // Only the difference from port 2 is checked, so the test does not depend on the value the
    // file gives WiperMode at the start.
    EXPECT_NE(signal_text(first, "WiperMode"), "Fast");
    EXPECT_EQ(both.finish(), 0);
}

TEST(SessionPorts, StatsAreCountedPerPort) {
    LiveSession s(two_buses());
    ASSERT_TRUE(s.session) << s.err.str();
    // Two frames on port 1 and one on port 2: unequal counts show up a mix-up of the ports, which
    // equal ones would hide.
    for (const char* port : {"1", "1", "2"}) {
        ASSERT_TRUE(
            s.ok(std::string(R"({"cmd":"send","frame":"Rain_Status","port":)") + port + "}"));
        // Waiting for each record puts it in the statistics before they are asked for, and leaves
        // the bus free for the next send.
        ASSERT_FALSE(s.waited(std::string(R"("frame":"Rain_Status","port":)") + port).is_null());
    }
    const JsonValue one = s.reply(R"({"cmd":"stats","port":1})");
    ASSERT_TRUE(one.find("totals")) << one.written;
    EXPECT_EQ(text_of(one, "port"), "1");
    EXPECT_EQ(one.find("totals")->find("total")->number, 2);
    // The two frames share one identifier, so they make one row and a total of 2.
    ASSERT_EQ(one.find("identifiers")->items.size(), 1u);
    EXPECT_EQ(text_of(one.find("identifiers")->items[0], "port"), "1");
    EXPECT_EQ(text_of(one.find("identifiers")->items[0], "frame"), "Rain_Status");

    // Without a port the reply has another shape: an array "ports" in port order, each entry with
    // its own totals, identifiers and signals.
    const JsonValue every = s.reply(R"({"cmd":"stats"})");
    ASSERT_TRUE(every.find("ports")) << every.written;
    const auto& ports = every.find("ports")->items;
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(text_of(ports[0], "port"), "1");
    EXPECT_EQ(ports[0].find("totals")->find("total")->number, 2);
    EXPECT_EQ(text_of(ports[1], "port"), "2");
    EXPECT_EQ(ports[1].find("totals")->find("total")->number, 1);
    // This 2 is the port number that each signal's row carries, not a count.
    EXPECT_EQ(ports[1].find("signals")->items.front().find("port")->number, 2);
    EXPECT_EQ(s.finish(), 0);
}

TEST(SessionPorts, RecordingsKeepEachRecordsPortAndNameEachInterface) {
    test::ScratchDir dir;
    const std::string whole = (dir.path / "whole.pcapng").string();
    const std::string second = (dir.path / "second.jsonl").string();
    // This recording is given at the start and covers both ports. The record command below opens a
    // second file beside it, for port 2 alone.
    LiveSession s(two_buses("virtual", whole));
    ASSERT_TRUE(s.session) << s.err.str();
    ASSERT_TRUE(s.ok(R"({"cmd":"record","port":2,"path":")" + second + "\"}"));
    // Port 1 is a bare bus, so the test sends a frame whose data the master supplies; Rain_Status
    // needs a node and is asked of the demo bus.
    ASSERT_TRUE(s.ok(R"({"cmd":"send","port":1,"frame":"BCM_Command","data":"01 02 03 04"})"));
    ASSERT_FALSE(s.waited(R"("port":1,"frame":"BCM_Command")").is_null());
    ASSERT_TRUE(s.ok(R"({"cmd":"send","port":2,"frame":"Rain_Status"})"));
    ASSERT_FALSE(s.waited(R"("port":2,"frame":"Rain_Status")").is_null());
    // A null path ends the recording that the command started.
    ASSERT_TRUE(s.ok(R"({"cmd":"record","path":null})"));
    // The files are read only after the session has ended, when nothing more is written to them.
    EXPECT_EQ(s.finish(), 0);

    // Read back, the pcapng gives each record its port again.
    const std::string back = (dir.path / "back.jsonl").string();
    const CliResult c = run({"convert", "--to", "jsonl", whole, back});
    ASSERT_EQ(c.code, 0) << c.err;
    EXPECT_EQ(ports_and_ids(test::read_file(back)), ports_and_ids(s.out.str()));
    // Two empty sets would compare equal as well, so the count makes sure that both frames are
    // there.
    EXPECT_EQ(ports_and_ids(test::read_file(back)).size(), 2u);
    // Each interface is named by its device.
    const std::string pcap = test::read_file(whole);
    EXPECT_NE(pcap.find(demo_bus), std::string::npos);
    // The first "virtual" has to lie elsewhere than the demo bus's name, so that a longer name
    // beginning with the same word does not count as port 1's.
    EXPECT_NE(pcap.find("virtual"), pcap.find(demo_bus));
    // The record command with a port took that bus alone, decoded by its file.
    const auto part = lines(test::read_file(second));
    // Without this an empty file would pass, since the loop would have nothing to check.
    ASSERT_FALSE(part.empty());
    for (const std::string& line : part) {
        EXPECT_EQ(field(line, "port"), "2") << line;
        // field gives the value as written in the JSON, so a string keeps its quotes and the port
        // number above has none.
        EXPECT_EQ(field(line, "frame"), "\"Rain_Status\"") << line;
    }
}

TEST(SessionPorts, ALostDeviceNamesItsPortAndEndsTheSession) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SessionOptions options;
    options.device = "virtual";
    options.more_devices = {pty.path()};
    LiveSession s(options);
    ASSERT_TRUE(s.session) << s.err.str();
    pty.close_master();
    // The loss is noticed in the background, so the test polls for up to 500 times 10 ms, five
    // seconds, and goes on as soon as it is seen.
    for (int i = 0; i < 500 && !s.session->device_lost(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(s.session->device_lost());
    // Port 1 still has its device, yet its commands are refused too: one lost port ends the whole
    // session.
    EXPECT_EQ(s.refusal(R"({"cmd":"wakeup","port":1})"), "the device went away");
    EXPECT_EQ(s.finish(), 1);
    // The number in COM2 is the port's, repeated in the "port" member. The raw strings leave an
    // open bracket before the path and a closing one after it, so the text reads "lost (PATH): the
    // interface ...".
    EXPECT_NE(s.out.str().find(R"({"event":"error","error":"Communication port 'COM2' lost ()" +
                               pty.path() + R"(): the interface was removed or closed","port":2})"),
              std::string::npos)
        << s.out.str();
}

TEST(SessionPortsCommand, TakesSeveralDevicesWithADescriptionFileForOnePort) {
    // The prefix "2=" ties the file to the second device. Port 1 stays without one, and frame
    // names can be used on port 2 only.
    const CliResult r = run({"session", "--ldf", "2=" + demo_ldf, "virtual", demo_bus},
                            "{\"cmd\":\"send\",\"port\":2,\"frame\":\"Rain_Status\"}\n"
                            "{\"cmd\":\"wait\",\"port\":2,\"frame\":\"Rain_Status\"}\n"
                            "{\"cmd\":\"send\",\"frame\":\"Rain_Status\"}\n");
    // The third command is refused, but a refused command does not change the exit code.
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::string> replies;
    // Records appear among the replies in an order that depends on timing, so only lines that
    // start as a reply are collected.
    for (const std::string& line : lines(r.out))
        if (line.rfind("{\"reply\":", 0) == 0) replies.push_back(line);
    ASSERT_EQ(replies.size(), 3u) << r.out;
    EXPECT_EQ(replies[0], R"({"reply":null,"ok":true})");
    // The reply to a wait carries the members of the record it found.
    EXPECT_EQ(field(replies[1], "frame"), "\"Rain_Status\"");
    EXPECT_EQ(field(replies[1], "port"), "2");
    EXPECT_NE(replies[2].find(R"("error":"several buses are open: name one with \"port\")"),
              std::string::npos)
        << replies[2];

    // What is wrong at the start exits with 2 before any command is read: a file for a port that
    // has no device, two files without a port, and a device that cannot be opened.
    EXPECT_EQ(run({"session", "--ldf", "3=" + demo_ldf, "virtual", "virtual"}).code, 2);
    EXPECT_EQ(run({"session", "--ldf", demo_ldf, "--ldf", demo_ldf, "virtual", "virtual"}).code, 2);
    EXPECT_EQ(run({"session", "virtual", "/nonexistent/tty"}).code, 2);
}

} // namespace
} // namespace tarvek::cli
