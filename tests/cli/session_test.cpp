/*
 * Exercises a session on one bus through its JSON commands: replies, schedules, signal values,
 * faults, single frames, simulated nodes, diagnostics, recordings and the loss of the device. Most
 * tests follow one pattern: LiveSession starts the session, ok() or refusal() gives a command and
 * checks its reply, waited() fetches a record the command caused, and finish() ends the session
 * and returns the exit code. The last tests run the command itself with text on its standard
 * input. A wait hands out each record once, so the order of sends and waits matters throughout.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "cli/json_value.h"
#include "cli/session.h"
#include "cli_harness.h"
#include "live_session.h"
#include "scratch_dir.h"
#include "serial/pty_pair.h"

namespace tarvek::cli {
namespace {

TEST(Session, RepliesCarryTheCommandsIdAndABadLineLeavesTheSessionWorking) {
    LiveSession s;
    ASSERT_TRUE(s.session) << s.err.str();
    // The reply goes on with a time that differs from run to run, so only the first 30 characters
    // are compared. The id comes back with its escape intact.
    EXPECT_EQ(s.session->handle(R"({"cmd":"ping","id":"a\"b"})").substr(0, 30),
              R"({"reply":"a\"b","ok":true,"tim)");
    // The id stands before "cmd" here and is an array: neither the order of the members nor the
    // type of the id matters.
    EXPECT_EQ(s.session->handle(R"({"id":[1,{"k":2}], "cmd":"ping"})").substr(0, 36),
              R"({"reply":[1,{"k":2}],"ok":true,"time)");
    EXPECT_EQ(s.session->handle(R"({"cmd":"ping"})").substr(0, 25), R"({"reply":null,"ok":true,")");
    // The delimiter x is needed because the expected text itself contains a closing bracket
    // followed by a quote, which would end a plain raw string.
    EXPECT_EQ(
        s.session->handle("not json"),
        R"x({"reply":null,"ok":false,"error":"not a JSON line: expected a value (column 1)"})x");
    EXPECT_EQ(s.session->handle("[1]"),
              R"({"reply":null,"ok":false,"error":"a command is a JSON object"})");
    // The id is echoed even though the command is refused, so a caller can match an error to its
    // request; only a line without a readable id gets null.
    EXPECT_EQ(s.session->handle(R"({"id":7})"),
              R"({"reply":7,"ok":false,"error":"a command needs \"cmd\""})");
    EXPECT_EQ(s.session->handle(R"({"cmd":"fly","id":8})"),
              R"({"reply":8,"ok":false,"error":"unknown command 'fly'"})");
    EXPECT_TRUE(s.ok(R"({"cmd":"ping"})"));
    EXPECT_EQ(s.finish(), 0);
}

TEST(Session, ScheduleRunsSwitchesAndStops) {
    LiveSession s;
    ASSERT_TRUE(s.session) << s.err.str();
    // Refused commands start nothing, so the valid schedule below begins on an idle bus.
    EXPECT_EQ(s.refusal(R"({"cmd":"schedule","table":"Fast"})"), "no schedule table 'Fast'");
    EXPECT_EQ(s.refusal(R"({"cmd":"schedule"})"), "needs \"table\" (a name, or null to stop)");
    ASSERT_TRUE(s.ok(R"({"cmd":"schedule","table":"Normal"})"));
    const JsonValue door =
        s.waited(R"("frame":"DoorLeft_Status","signal":"DoorLockLeft","equals":"Locked")");
    EXPECT_EQ(text_of(door, "state_text"), "");
    // text_of gives a number as text, hence the string "32".
    EXPECT_EQ(text_of(door, "id"), "32");
    // A schedule that runs keeps the bus: a send would collide with its slots.
    EXPECT_EQ(s.refusal(R"({"cmd":"send","id":16})"),
              "a schedule is running: stop it first (\"table\":null)");
    // The configuration table polls the slave response frame; the normal one never does.
    ASSERT_TRUE(s.ok(R"({"cmd":"schedule","table":"Configuration"})"));
    EXPECT_EQ(text_of(s.waited(R"("id":61)"), "frame"), "SlaveResp");
    ASSERT_TRUE(s.ok(R"({"cmd":"schedule","table":null})"));
    // The last frame sent may still end after the stop; nothing comes after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A wait also sees what the command before it caused. The ping puts a command that causes no
    // frame between the stop and the wait.
    ASSERT_TRUE(s.ok(R"({"cmd":"ping"})"));
    // waited gives a null value when the time runs out; the wait command below shows the same as
    // an error reply.
    EXPECT_TRUE(s.waited(R"("frame":"SlaveResp")", 300).is_null());
    EXPECT_EQ(s.refusal(R"({"cmd":"wait","frame":"SlaveResp","timeout_ms":100})"), "timeout");
    EXPECT_EQ(s.finish(), 0);
}

TEST(Session, SetChangesWhatTheMasterSendsAndWhatTheNodesAnswer) {
    LiveSession s;
    ASSERT_TRUE(s.session) << s.err.str();
    // The four commands use the four forms of a value: a logical name, a physical number, a text
    // with its unit, and an object with the raw number. WiperMode and AmbientLight travel in the
    // master's BCM_Command, the other two in answers of the door and rain nodes.
    ASSERT_TRUE(s.ok(R"({"cmd":"set","signal":"WiperMode","value":"Fast"})"));
    ASSERT_TRUE(s.ok(R"({"cmd":"set","signal":"WindowPosLeft","value":40})"));
    ASSERT_TRUE(s.ok(R"({"cmd":"set","signal":"RainIntensity","value":"20 %"})"));
    ASSERT_TRUE(s.ok(R"({"cmd":"set","signal":"AmbientLight","value":{"raw":255}})"));
    ASSERT_TRUE(s.ok(R"({"cmd":"schedule","table":"Normal"})"));
    const JsonValue bcm = s.waited(R"("frame":"BCM_Command")");
    EXPECT_EQ(signal_text(bcm, "WiperMode"), "Fast");
    // Checked by its raw number, since it was set raw; the displayed text would depend on the
    // encoding in the file.
    EXPECT_EQ(bcm.find("values")->find("AmbientLight")->find("raw")->number, 255);
    EXPECT_EQ(signal_text(s.waited(R"("frame":"DoorLeft_Status")"), "WindowPosLeft"), "40 %");
    EXPECT_EQ(signal_text(s.waited(R"("frame":"Rain_Status")"), "RainIntensity"), "20 %");
    // While it runs, from the next frame on.
    ASSERT_TRUE(s.ok(R"({"cmd":"set","signal":"WiperMode","value":"Slow"})"));
    EXPECT_FALSE(s.waited(R"("signal":"WiperMode","equals":"Slow")").is_null());
    // A node's other signals go on as they were: its counter keeps counting.
    const auto counter = [](const JsonValue& r) {
        return r.find("values")->find("DoorLeftCounter")->find("raw")->number;
    };
    // This record is dropped, so the counter is read from a later one.
    s.waited(R"("frame":"DoorLeft_Status")");
    const double before = counter(s.waited(R"("frame":"DoorLeft_Status")"));
    ASSERT_TRUE(s.ok(R"({"cmd":"set","signal":"WindowPosLeft","value":60})"));
    // The wait asks for the new value, so a door frame sent before the change is passed over and
    // the counter comes from an answer that already holds 60.
    const JsonValue after = s.waited(R"("signal":"WindowPosLeft","equals":60)");
    // Had the set started the node afresh, its counter would have fallen back instead of growing.
    EXPECT_GT(counter(after), before);

    // Every refusal names the signal or the form expected, and gives a range where one applies.
    // Raw 8 is just past the 0..7 of WiperMode, and 250 is beyond the 100 % that RainIntensity can
    // express.
    const struct {
        const char* command;
        const char* error;
    } refused[] = {
        {R"({"cmd":"set","signal":"Nope","value":1})", "no signal 'Nope' in the file"},
        {R"({"cmd":"set","signal":"WiperMode","value":"Storm"})",
         "'Storm' is no value of signal 'WiperMode'"},
        {R"({"cmd":"set","signal":"WiperMode","value":{"raw":8}})",
         "raw value out of the range of signal 'WiperMode' (0..7)"},
        {R"({"cmd":"set","signal":"RainIntensity","value":250})",
         "'250' is no value of signal 'RainIntensity' (its range: 0..100 %)"},
        {R"({"cmd":"set","signal":"WiperMode","value":true})",
         "\"value\" is a logical name, a number or {\"raw\":N}"},
    };
    for (const auto& r : refused)
        EXPECT_EQ(s.refusal(r.command), r.error) << r.command;
    // A raw value beyond the encoding's values but inside the signal is the way to send one.
    EXPECT_TRUE(s.ok(R"({"cmd":"set","signal":"WiperMode","value":{"raw":7}})"));
    EXPECT_EQ(s.finish(), 0);
}

TEST(Session, FaultsHitTheirCountOfAnswersThenTheBusIsNormalAgain) {
    // `extra` is pasted into the command for the one kind that needs another member. `state` is
    // the text expected in the faulted records; it is empty for late_answer, since an answer that
    // comes late but whole is still a good one.
    const struct {
        const char* kind;
        const char* extra;
        const char* state;
    } cases[] = {
        {"no_answer", "", "NoAnswer"},     {"wrong_checksum", "", "Checksum"},
        {"short_answer", "", "Timeout"},   {"wrong_parity", "", "NoAnswer"},
        {"late_answer", R"(,"ms":4)", ""},
    };
    LiveSession s;
    ASSERT_TRUE(s.session) << s.err.str();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(s.ok(std::string(R"({"cmd":"fault","frame":"Rain_Status","kind":")") + c.kind +
                         R"(","count":2)" + c.extra + "}"));
        // One send more than the count of 2: rounds 0 and 1 must show the fault and round 2 must
        // be normal, which also leaves the bus clean for the next kind.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(s.ok(R"({"cmd":"send","frame":"Rain_Status"})"));
            // The wait goes by identifier, which stays 48 even with wrong parity: 30 and f0 differ
            // only in the two top bits.
            const JsonValue r = s.waited(R"("id":48)");
            const bool faulted = i < 2;
            EXPECT_EQ(text_of(r, "state_text"), faulted ? c.state : "") << i;
            // With its parity bits cleared the header ends in 30 instead of f0. No node takes it
            // as its own, so the state is NoAnswer.
            if (std::string(c.kind) == "wrong_parity") {
                EXPECT_EQ(text_of(r, "header"), faulted ? "00 55 30" : "00 55 f0") << i;
            }
            if (std::string(c.kind) == "late_answer") {
                // 4 ms at 19200 bit/s is 77 bit times of silence before the answer.
                const double space = r.find("response_bits")->number;
                EXPECT_TRUE(faulted ? space > 70.0 : space < 10.0) << i << ": " << space;
            }
            // The time-out that ends a short answer passes before the next header.
            std::this_thread::sleep_for(std::chrono::milliseconds(faulted ? 250 : 0));
        }
    }
    EXPECT_EQ(s.refusal(R"({"cmd":"fault","frame":"Rain_Status","kind":"late_answer"})"),
              "late_answer needs \"ms\"");
    EXPECT_EQ(s.refusal(R"({"cmd":"fault","frame":"Rain_Status","kind":"smoke"})"),
              "\"kind\" is no_answer, wrong_checksum, short_answer, wrong_parity or late_answer");
    // An identifier has six bits, so 63 is the highest and 64 the first one refused.
    EXPECT_EQ(s.refusal(R"({"cmd":"fault","id":64,"kind":"no_answer"})"),
              "an identifier is a whole number 0..63");
    EXPECT_EQ(s.finish(), 0);
}

TEST(Session, SendsFramesAndHeadersWakeupAndSleep) {
    // The plain virtual bus has no nodes, but the session still has the description file and so
    // can send frames by name.
    LiveSession s("virtual");
    ASSERT_TRUE(s.session) << s.err.str();
    ASSERT_TRUE(s.ok(R"({"cmd":"send","frame":"BCM_Command","data":"01 02 03 04"})"));
    const JsonValue bcm = s.waited(R"("frame":"BCM_Command")");
    EXPECT_EQ(text_of(bcm, "data"), "01 02 03 04");
    EXPECT_EQ(text_of(bcm, "model_text"), "enhanced");
    ASSERT_TRUE(s.ok(R"({"cmd":"send","id":60,"data":"00 ff ff ff ff ff ff ff"})"));
    // Identifier 60 is the LIN master request frame, which takes the classic checksum over the
    // data alone; BCM_Command above takes the enhanced one, which includes the protected
    // identifier.
    EXPECT_EQ(text_of(s.waited(R"("id":60)"), "model_text"), "classic");
    // An empty bus: nobody answers the header.
    ASSERT_TRUE(s.ok(R"({"cmd":"send","frame":"Rain_Status"})"));
    EXPECT_FALSE(s.waited(R"("frame":"Rain_Status","state":"NoAnswer")").is_null());
    ASSERT_TRUE(s.ok(R"({"cmd":"wakeup"})"));
    ASSERT_TRUE(s.ok(R"({"cmd":"sleep"})"));
    EXPECT_EQ(s.refusal(R"({"cmd":"send","frame":"Nope"})"), "no frame 'Nope' in the file");
    // Only the eight characters that name the faulty member are compared; what follows describes
    // the data error in detail.
    EXPECT_EQ(s.refusal(R"({"cmd":"send","id":16,"data":"zz"})").substr(0, 8), "\"data\": ");
    EXPECT_EQ(s.finish(), 0);
    // The wake-up is an event rather than a reply, so it is looked for in the output, once
    // finish() has ended the session.
    EXPECT_NE(s.out.str().find("\"event\":\"wakeup\""), std::string::npos);
}

TEST(Session, SimulatedNodesAnswerAndStop) {
    LiveSession s("virtual");
    ASSERT_TRUE(s.session) << s.err.str();
    EXPECT_EQ(s.refusal(R"({"cmd":"simulate","nodes":["Toaster"]})"),
              "no slave node 'Toaster' in the file");
    // Set before any node runs: the session keeps the value, and the node simulated afterwards
    // answers with it.
    ASSERT_TRUE(s.ok(R"({"cmd":"set","signal":"RainIntensity","value":30})"));
    ASSERT_TRUE(s.ok(R"({"cmd":"simulate","nodes":["RainSensor"]})"));
    ASSERT_TRUE(s.ok(R"({"cmd":"send","frame":"Rain_Status"})"));
    const JsonValue rain = s.waited(R"("frame":"Rain_Status")");
    EXPECT_EQ(text_of(rain, "state_text"), "");
    EXPECT_EQ(signal_text(rain, "RainIntensity"), "30 %");
    // A number given as text without its unit is accepted too, and takes effect in a node that is
    // already running.
    ASSERT_TRUE(s.ok(R"({"cmd":"set","signal":"RainIntensity","value":"40"})"));
    ASSERT_TRUE(s.ok(R"({"cmd":"send","frame":"Rain_Status"})"));
    EXPECT_EQ(signal_text(s.waited(R"("frame":"Rain_Status")"), "RainIntensity"), "40 %");
    // The list replaces the nodes that run, so an empty one stops them all and the next header
    // goes unanswered.
    ASSERT_TRUE(s.ok(R"({"cmd":"simulate","nodes":[]})"));
    ASSERT_TRUE(s.ok(R"({"cmd":"send","frame":"Rain_Status"})"));
    EXPECT_EQ(text_of(s.waited(R"("frame":"Rain_Status")"), "state_text"), "NoAnswer");
    EXPECT_EQ(s.finish(), 0);
}

TEST(Session, SimulatedNodesMakeTheirOwnFaults) {
    const struct {
        const char* kind;
        const char* state;
    } cases[] = {
        {"no_answer", "NoAnswer"},
        {"wrong_checksum", "Checksum"},
        {"short_answer", "Timeout"},
    };
    LiveSession s("virtual");
    ASSERT_TRUE(s.session) << s.err.str();
    // On this bus an answer can come only from a node the session simulates, so a fault in the
    // answer is refused until there is one.
    EXPECT_EQ(s.refusal(R"({"cmd":"fault","frame":"Rain_Status","kind":"no_answer"})"),
              "no simulated node answers this frame: simulate its node");
    ASSERT_TRUE(s.ok(R"({"cmd":"simulate","nodes":["RainSensor"]})"));
    // These three kinds spoil the answer itself, so the simulated node makes them. As before, two
    // sends are faulted and the third is normal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(s.ok(std::string(R"({"cmd":"fault","frame":"Rain_Status","kind":")") + c.kind +
                         R"(","count":2})"));
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(s.ok(R"({"cmd":"send","frame":"Rain_Status"})"));
            EXPECT_EQ(text_of(s.waited(R"("id":48)"), "state_text"), i < 2 ? c.state : "") << i;
            // A faulted exchange ends only with its time-out, so the next header is held back for
            // 250 ms; after a good one there is nothing to wait for.
            std::this_thread::sleep_for(std::chrono::milliseconds(i < 2 ? 250 : 0));
        }
    }
    // On the virtual bus the headers and late answers are still the bus's to make.
    EXPECT_TRUE(s.ok(R"({"cmd":"fault","frame":"Rain_Status","kind":"wrong_parity"})"));
    // The fault was set without a count, and the test looks only at the next header.
    ASSERT_TRUE(s.ok(R"({"cmd":"send","frame":"Rain_Status"})"));
    EXPECT_EQ(text_of(s.waited(R"("id":48)"), "header"), "00 55 30");
    EXPECT_EQ(s.finish(), 0);
}

TEST(Session, DiagRepliesWithTheAnswerOfTheDiagCommand) {
    LiveSession s;
    ASSERT_TRUE(s.session) << s.err.str();
    // A running schedule pauses for the exchange and runs again after it.
    ASSERT_TRUE(s.ok(R"({"cmd":"schedule","table":"Normal"})"));
    // The exchange needs the bus to itself, yet the command is not refused as a send would be
    // while a schedule runs.
    const JsonValue r = s.reply(R"({"cmd":"diag","nad":32,"service":"read-id","args":[0]})");
    EXPECT_TRUE(r.find("ok")->boolean) << r.written;
    EXPECT_EQ(text_of(r, "nad"), "32");
    EXPECT_EQ(text_of(r, "positive"), "true");
    // The f2 at the front is the service b2, read by identifier, plus 40 hex, which marks a
    // positive response.
    EXPECT_EQ(text_of(r, "data"), "f2 5e 0a 01 02 03");
    // Nothing but the schedule asks for this frame, so its record shows that the schedule runs
    // again.
    EXPECT_FALSE(s.waited(R"("frame":"Rain_Status")").is_null());
    ASSERT_TRUE(s.ok(R"({"cmd":"schedule","table":null})"));
    // Only the presence of an error is checked here, not its wording.
    EXPECT_EQ(s.refusal(R"({"cmd":"diag","nad":32,"service":"dance"})").empty(), false);
    EXPECT_EQ(s.refusal(R"({"cmd":"diag","nad":200,"service":"read-id"})"),
              "\"nad\" must be a whole number 1..127");
    // Nobody at 0x55: the reply says why, with what the diag command prints.
    const JsonValue none = s.reply(R"({"cmd":"diag","nad":85,"service":"read-id","args":[0]})");
    EXPECT_FALSE(none.find("ok")->boolean);
    EXPECT_EQ(text_of(none, "positive"), "false");
    EXPECT_EQ(s.finish(), 0);
}

TEST(Session, RecordsIntoFilesAndCountsStatistics) {
    test::ScratchDir dir;
    const std::string whole = (dir.path / "whole.pcapng").string();
    const std::string part = (dir.path / "part.jsonl").string();
    // The third argument records the whole session into a file; the record command below writes a
    // second one at the same time.
    LiveSession s(demo_bus, true, whole);
    ASSERT_TRUE(s.session) << s.err.str();
    EXPECT_EQ(s.refusal(R"({"cmd":"record","path":"x.txt"})"),
              "'x.txt': a recording is .pcapng, .csv or .jsonl");
    // Recording starts before the schedule, so the file holds the frames from the first slot on.
    ASSERT_TRUE(s.ok(R"({"cmd":"record","path":")" + part + "\"}"));
    ASSERT_TRUE(s.ok(R"({"cmd":"schedule","table":"Normal"})"));
    ASSERT_FALSE(s.waited(R"("frame":"Rain_Status")").is_null());
    // Ends the file opened by the command; the one given at the start goes on until the session
    // ends.
    ASSERT_TRUE(s.ok(R"({"cmd":"record","path":null})"));
    const JsonValue stats = s.reply(R"({"cmd":"stats"})");
    ASSERT_TRUE(stats.find("identifiers"));
    // The schedule is still running while the statistics are taken, so the numbers can only be
    // given a lower limit.
    EXPECT_GE(stats.find("identifiers")->items.size(), 4u);
    EXPECT_GE(stats.find("totals")->find("total")->number, 4);
    EXPECT_EQ(stats.find("signals")->items.front().find("signal")->text, "WindowCmdLeft");
    EXPECT_EQ(s.finish(), 0);

    const auto part_lines = lines(test::read_file(part));
    ASSERT_GE(part_lines.size(), 4u);
    EXPECT_NE(part_lines.front().find("\"frame\":"), std::string::npos);
    // The whole session's file holds at least as much, and is a complete pcapng.
    const std::string pcap = test::read_file(whole);
    // 28 bytes is the least a pcapng section header block can take, so anything shorter could not
    // be a whole file.
    ASSERT_GE(pcap.size(), 28u);
    // These four bytes are the type of the section header block with which every pcapng file
    // begins.
    EXPECT_EQ(pcap.substr(0, 4), std::string("\x0a\x0d\x0d\x0a", 4));
}

// Tables, signals and frame names are looked up in the description file. An identifier with its
// data needs no look-up, so that send still works.
TEST(Session, RefusesWhatNeedsADescriptionFileWithoutOne) {
    LiveSession s("virtual", false);
    ASSERT_TRUE(s.session) << s.err.str();
    const std::string no_file = "no description file: start the session with --ldf FILE";
    EXPECT_EQ(s.refusal(R"({"cmd":"schedule","table":"Normal"})"), no_file);
    EXPECT_EQ(s.refusal(R"({"cmd":"set","signal":"WiperMode","value":1})"), no_file);
    EXPECT_EQ(s.refusal(R"({"cmd":"send","frame":"BCM_Command"})"), no_file);
    ASSERT_TRUE(s.ok(R"({"cmd":"send","id":16,"data":"01"})"));
    EXPECT_EQ(text_of(s.waited(R"("id":16)"), "data"), "01");
    EXPECT_EQ(s.finish(), 0);
}

TEST(Session, RefusesAScheduleOrNodesBesideTheVirtualBussOwn) {
    // With ?master the bus sends headers on its own, and a second schedule would put its headers
    // on the same line.
    LiveSession s(demo_bus + "?master");
    ASSERT_TRUE(s.session) << s.err.str();
    EXPECT_EQ(s.refusal(R"({"cmd":"schedule","table":"Normal"})"),
              "the virtual bus runs a master of its own: leave ?master off");
    EXPECT_EQ(s.refusal(R"({"cmd":"simulate","nodes":["RainSensor"]})"),
              "the virtual bus's own nodes answer here: simulate on the device 'virtual'");
    // An empty list simulates nothing and so cannot clash with the bus's nodes; it is accepted.
    EXPECT_TRUE(s.ok(R"({"cmd":"simulate","nodes":[]})"));
    // The session has sent nothing itself, so this record can only come from the bus's own master.
    EXPECT_FALSE(s.waited(R"("frame":"Rain_Status")").is_null());
    EXPECT_EQ(s.finish(), 0);
}

TEST(Session, OnARealPortFaultsNeedNodesAndALostDeviceEndsItWithExitOne) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    // The pseudo-terminal stands for a serial adapter: the session opens its path, and the test
    // plays the rest of the bus from the other end.
    LiveSession s(pty.path(), false);
    ASSERT_TRUE(s.session) << s.err.str();
    // A late answer is refused by its kind alone, while no_answer is possible on a real port once
    // a simulated node answers the frame.
    EXPECT_EQ(s.refusal(R"({"cmd":"fault","id":48,"kind":"late_answer","ms":3})"),
              "late_answer is made by the virtual bus only");
    EXPECT_EQ(s.refusal(R"({"cmd":"fault","id":48,"kind":"no_answer"})"),
              "no simulated node answers this frame: simulate its node");
    // Frames from the other end of the line while the wait looks, then the adapter goes away.
    std::atomic<bool> seen{false};
    std::thread bus([&] {
        for (int i = 0; i < 100 && !seen.load(); ++i) {
            // Break, sync, protected identifier 50 for identifier 16, two data bytes and the
            // enhanced checksum: 50 + 01 + 02 is 53 hex, and its complement is ac. The frame is
            // repeated every 20 ms, for about two seconds at most.
            pty.write({0x00, 0x55, 0x50, 0x01, 0x02, 0xac});
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // EXPECT and not ASSERT: an early return would destroy a thread that has not been joined,
    // which terminates the whole test program.
    EXPECT_FALSE(s.waited(R"("id":16)").is_null());
    seen.store(true);
    // The writer has to be finished before the master end is closed, as it writes to that same
    // end.
    bus.join();
    pty.close_master();
    for (int i = 0; i < 500 && !s.session->device_lost(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(s.session->device_lost());
    EXPECT_EQ(s.refusal(R"({"cmd":"send","id":16})"), "the device went away");
    EXPECT_EQ(s.finish(), 1);
    const auto out = lines(s.out.str());
    ASSERT_FALSE(out.empty());
    // The error event is the last line but one. With a single device the port is called COM1 and
    // the event has no "port" member.
    EXPECT_EQ(out[out.size() - 2], R"({"event":"error","error":"Communication port 'COM1' lost ()" +
                                       pty.path() + R"(): the interface was removed or closed"})");
}

TEST(Session, AWaitSeesWhatTheCommandBeforeItCausedAndNoRecordTwice) {
    LiveSession s;
    ASSERT_TRUE(s.session) << s.err.str();
    ASSERT_TRUE(s.ok(R"({"cmd":"send","frame":"Rain_Status"})"));
    // However late the wait comes, the answer to the send is the record it returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The frame ended well before this wait began. The wait still finds it, because it looks back
    // to the command before it and not only at what comes later.
    const JsonValue first = s.waited(R"("frame":"Rain_Status")");
    EXPECT_EQ(text_of(first, "seq"), "1");
    ASSERT_TRUE(s.ok(R"({"cmd":"schedule","table":"Normal"})"));
    const JsonValue a = s.waited(R"("frame":"Rain_Status")");
    // The same criteria as the wait before, with no command in between: the record already
    // returned must not come again, so the sequence number has to grow.
    const JsonValue b = s.waited(R"("frame":"Rain_Status")");
    EXPECT_GT(b.find("seq")->number, a.find("seq")->number);
    EXPECT_GT(a.find("seq")->number, first.find("seq")->number);
    EXPECT_EQ(s.finish(), 0);
}

TEST(SessionCommand, ReadsCommandsToTheEndOfTheInputAndExitsZero) {
    // The input holds an empty line, which gets no reply: three commands, three replies. The end
    // of the input ends the session as quit would.
    const CliResult r = run({"session", "--ldf", demo_ldf, demo_bus},
                            "{\"cmd\":\"ping\",\"id\":1}\n\n{\"cmd\":\"schedule\",\"table\":"
                            "\"Normal\"}\n{\"cmd\":\"wait\",\"frame\":\"Rain_Status\"}\n");
    EXPECT_EQ(r.code, 0) << r.err;
    const auto out = lines(r.out);
    // Three replies and at least one record, the one the wait was answered with.
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[0].substr(0, 20), R"({"reply":1,"ok":true)");
    std::size_t replies = 0;
    for (const std::string& line : out)
        replies += line.rfind("{\"reply\":", 0) == 0;
    EXPECT_EQ(replies, 3u);
}

TEST(SessionCommand, ALineBeyondTheLimitIsRefusedAndTheSessionGoesOn) {
    // The padding alone is 1048576 bytes, the limit itself, and the 23 characters around it take
    // the line past it.
    const std::string huge = "{\"cmd\":\"ping\",\"pad\":\"" + std::string(1u << 20, 'x') + "\"}";
    const CliResult r = run({"session", "virtual"}, huge + "\n{\"cmd\":\"ping\",\"id\":2}");
    EXPECT_EQ(r.code, 0) << r.err;
    const auto out = lines(r.out);
    // Exactly two lines: the rest of the long line is thrown away and not read as further
    // commands.
    ASSERT_EQ(out.size(), 2u);
    // The reply has a null id, since a line that is too long is not parsed.
    EXPECT_EQ(out[0],
              R"({"reply":null,"ok":false,"error":"a command line is longer than 1048576 bytes"})");
    // The last line needs no line feed.
    EXPECT_EQ(out[1].substr(0, 20), R"({"reply":2,"ok":true)");
}

TEST(SessionCommand, QuitEndsAndAPortThatWillNotOpenExitsTwo) {
    const CliResult q =
        run({"session", "virtual"}, "{\"cmd\":\"quit\",\"id\":9}\n{\"cmd\":\"ping\"}\n");
    EXPECT_EQ(q.code, 0);
    // The whole output is compared: quit is answered, and the ping after it is never read.
    EXPECT_EQ(q.out, "{\"reply\":9,\"ok\":true}\n");
    // Exit code 2 stands for a session that never started: a device that does not open, none
    // given, or a description file that cannot be read. A device lost later gives 1 instead.
    EXPECT_EQ(run({"session", "/nonexistent/tty"}).code, 2);
    EXPECT_EQ(run({"session"}).code, 2);
    EXPECT_EQ(run({"session", "--ldf", "/nonexistent.ldf", "virtual"}).code, 2);
}

} // namespace
} // namespace tarvek::cli
