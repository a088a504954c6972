/*
 * Runs `convert` on capture files written into a scratch directory and checks exit code, record
 * count, messages and the target file. Most tests go from JSON lines to pcapng, csv or asc and
 * back, so that a field lost on the way shows as a difference from the source text. Two tests have
 * tshark read the pcapng as an independent reader, and skip themselves where it is not installed.
 * The remaining tests pin what is refused, what is converted up to a fault, and what is told on
 * stderr when a target or reader drops something.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "cli_harness.h"
#include "scratch_dir.h"

namespace tarvek::cli {
namespace {

namespace fs = std::filesystem;

// What `monitor` prints: frames of both models, a checksum error, a missing answer.
constexpr const char* monitor_lines =
    R"({"seq":1,"time":0.000000,"port":1,"state":0,"state_text":"","model":2,"model_text":"enhanced","header":"00 55 50","data":"e0 f8 80 ff","checksum":"55","length":4,"frame_bits":null,"response_bits":null,"interbyte_bits":null}
{"seq":2,"time":0.009490,"port":1,"state":0,"state_text":"","model":2,"model_text":"enhanced","header":"00 55 20","data":"00 fd 00","checksum":"e1","length":3,"frame_bits":null,"response_bits":null,"interbyte_bits":null}
{"seq":3,"time":0.018962,"port":1,"state":3,"state_text":"Checksum","model":0,"model_text":"---","header":"00 55 61","data":"c8 fd","checksum":"00","length":2,"frame_bits":null,"response_bits":null,"interbyte_bits":null}
{"seq":4,"time":0.030522,"port":1,"state":6,"state_text":"NoAnswer","model":0,"model_text":"---","header":"00 55 f0","data":"","checksum":null,"length":0,"frame_bits":null,"response_bits":null,"interbyte_bits":null}
{"seq":5,"time":1.000001,"port":1,"state":0,"state_text":"","model":1,"model_text":"classic","header":"00 55 3c","data":"00 00 00 00 00 00 00 00","checksum":"ff","length":8,"frame_bits":null,"response_bits":null,"interbyte_bits":null}
)";

// A bus that sleeps twice: woken by a frame (which says so), then by a wake-up signal.
constexpr const char* sleeping_lines =
    R"({"seq":1,"time":0.000000,"port":1,"state":0,"state_text":"","model":2,"model_text":"enhanced","header":"00 55 50","data":"e0 f8 80 ff","checksum":"55","length":4,"frame_bits":null,"response_bits":null,"interbyte_bits":null}
{"event":"sleep","time":4.000000,"port":1}
{"seq":2,"time":6.000000,"port":1,"state":0,"state_text":"","model":2,"model_text":"enhanced","header":"00 55 50","data":"e0 f8 80 ff","checksum":"55","length":4,"frame_bits":null,"response_bits":null,"interbyte_bits":null,"wakes_bus":true}
{"event":"sleep","time":10.000000,"port":1}
{"seq":3,"time":12.500000,"port":1,"state":0,"state_text":"","model":0,"model_text":"---","header":"","data":"80","checksum":null,"length":1,"event":"wakeup","frame_bits":null,"response_bits":null,"interbyte_bits":null}
{"seq":4,"time":12.600000,"port":1,"state":0,"state_text":"","model":2,"model_text":"enhanced","header":"00 55 50","data":"e0 f8 80 ff","checksum":"55","length":4,"frame_bits":null,"response_bits":null,"interbyte_bits":null}
)";

// Cuts the `"seq":N,` member out of each line, so that texts numbered differently, or not at all,
// can be compared. Lines without the member, such as the sleep events, pass unchanged. Every line
// gets a newline on the way out, so a missing one at the end of the text is not noticed.
std::string without_seq(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("\"seq\":");
        // The count runs from the key through the comma after the number: in `{"seq":3,"time"` the
        // key is at 1 and the comma at 8, so 8 characters go and `{"time"` is left.
        if (at != std::string::npos) line.erase(at, line.find(',', at) + 1 - at);
        out += line + "\n";
    }
    return out;
}

// Gives one line per packet with the columns in the order of the -e options; a field the packet
// lacks leaves its column empty. The output goes through a file beside the capture, since
// std::system hands back only a status.
std::string tshark_fields(const fs::path& file) {
    const std::string out = file.string() + ".fields";
    const std::string command = "tshark -r '" + file.string() +
                                "' -T fields -E separator=, -e frame.time_relative "
                                "-e lin.frame_id -e lin.length -e lin.checksum "
                                "-e lin.checksum_type -e lin.errors > '" +
                                out + "' 2>/dev/null";
    // EXPECT, not ASSERT: gtest's ASSERT macros return without a value and do not compile in a
    // function that returns a string.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return test::read_file(out);
}

// An empty stderr on the way out means that convert reports nothing lost, and the last comparison,
// made on the whole text with the sequence numbers, holds it to that. The records cover both
// checksum models, a wrong checksum and a header without answer, whose null checksum must not come
// back as 00.
TEST(ConvertCommand, JsonLinesThroughPcapngAndBackLineForLine) {
    test::ScratchDir dir;
    test::write_file(dir.path / "m.jsonl", monitor_lines);
    const auto a =
        run({"convert", (dir.path / "m.jsonl").string(), (dir.path / "m.pcapng").string()});
    ASSERT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(a.out, "5 records\n");
    EXPECT_EQ(a.err, "");
    // --to names the target format here, so the ending .txt does not have to.
    const auto b = run({"convert", "--to", "jsonl", (dir.path / "m.pcapng").string(),
                        (dir.path / "back.txt").string()});
    ASSERT_EQ(b.code, 0) << b.err;
    // pcapng keeps no sequence numbers: they count from 1 again, as monitor's do.
    EXPECT_EQ(test::read_file(dir.path / "back.txt"), monitor_lines);
}

// What tshark reads from the first pcapng is the reference. The same records taken through asc and
// through csv must give a pcapng with identical columns.
TEST(ConvertCommand, TsharkReadsEveryConvertedPcapngWithTheSameFrameFields) {
    if (std::system("tshark --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "tshark is not installed";
    test::ScratchDir dir;
    test::write_file(dir.path / "m.jsonl", monitor_lines);
    ASSERT_EQ(
        run({"convert", (dir.path / "m.jsonl").string(), (dir.path / "m.pcapng").string()}).code,
        0);
    const std::string fields = tshark_fields(dir.path / "m.pcapng");
    // Record 2 of monitor_lines: its time in nine decimals, ID 0x20, three data bytes, checksum
    // e1, then 2 for the enhanced model and no error bit.
    EXPECT_NE(fields.find("0.009490000,0x20,3,0xe1,2,0x00"), std::string::npos) << fields;
    // Record 4, the unanswered header: the ID is the low six bits of the header's last byte, 0xf0
    // & 0x3f = 0x30. It has no data and no known model, and the error column is set. The pattern
    // starts at the comma, leaving the time open.
    EXPECT_NE(fields.find(",0x30,0,0x00,0,0x01"), std::string::npos) << fields;
    for (const char* via : {"asc", "csv"}) {
        SCOPED_TRACE(via);
        const fs::path middle = dir.path / (std::string("m.") + via);
        const fs::path back = dir.path / (std::string("back-") + via + ".pcapng");
        ASSERT_EQ(run({"convert", (dir.path / "m.pcapng").string(), middle.string()}).code, 0);
        ASSERT_EQ(run({"convert", middle.string(), back.string()}).code, 0);
        // Both sides come from tshark, so this compares the frames and not the bytes of the two
        // files.
        EXPECT_EQ(tshark_fields(back), fields);
    }
}

// Takes the two sleep events, the wake-up signal and the `wakes_bus` mark through each format and
// back. The mark belongs only to the frame at 6.0 s; the frame at 12.6 s follows a wake-up signal
// and must come back without it.
TEST(ConvertCommand, BusSleepAndWakeupLinesThroughPcapngAndCsvAndBack) {
    test::ScratchDir dir;
    test::write_file(dir.path / "s.jsonl", sleeping_lines);
    for (const char* via : {"pcapng", "csv", "asc"}) {
        SCOPED_TRACE(via);
        const fs::path middle = dir.path / (std::string("s.") + via);
        const auto there = run({"convert", (dir.path / "s.jsonl").string(), middle.string()});
        ASSERT_EQ(there.code, 0) << there.err;
        // Events count as records: three frames, one wake-up and two sleeps make six, though only
        // four of the lines carry a sequence number.
        EXPECT_EQ(there.out, "6 records\n");
        EXPECT_EQ(there.err, ""); // every target has a form for both events
        const fs::path back = dir.path / (std::string("back-") + via + ".jsonl");
        ASSERT_EQ(run({"convert", middle.string(), back.string()}).code, 0);
        EXPECT_EQ(without_seq(test::read_file(back)), without_seq(sleeping_lines));
    }
}

// The limit of 117.6 comes from LIN's nominal frame time: 34 bit times for the header and 10 for
// each of four data bytes and the checksum make 84, and 1.4 * 84 = 117.6. So 130.0 is too long,
// while 90.0 and 91.0 are within it.
TEST(ConvertCommand, MeasuredFrameTimingIsKeptWhereTheTargetHoldsItAndElseSaidOnce) {
    test::ScratchDir dir;
    // A frame of four bytes may take 117.6 bit times: the first is too long, the others not.
    const std::string timed =
        R"({"time":0.000000,"port":1,"state":0,"state_text":"","model":2,"model_text":"enhanced","header":"00 55 50","data":"e0 f8 80 ff","checksum":"55","length":4,"frame_bits":130.0,"response_bits":2.5,"interbyte_bits":1.0,"too_long":true})"
        "\n"
        R"({"time":0.010000,"port":1,"state":0,"state_text":"","model":2,"model_text":"enhanced","header":"00 55 50","data":"e0 f8 80 ff","checksum":"55","length":4,"frame_bits":90.0,"response_bits":2.0,"interbyte_bits":0.5})"
        "\n"
        R"({"time":0.020000,"port":1,"state":0,"state_text":"","model":2,"model_text":"enhanced","header":"00 55 50","data":"e0 f8 80 ff","checksum":"55","length":4,"frame_bits":91.0,"response_bits":2.0,"interbyte_bits":0.5})"
        "\n";
    test::write_file(dir.path / "t.jsonl", timed);
    // JSON lines to JSON lines is the case where nothing may be lost. The source has no sequence
    // numbers, so only the output needs them cut before the comparison.
    const auto same =
        run({"convert", (dir.path / "t.jsonl").string(), (dir.path / "u.jsonl").string()});
    ASSERT_EQ(same.code, 0) << same.err;
    EXPECT_EQ(same.err, "");
    EXPECT_EQ(without_seq(test::read_file(dir.path / "u.jsonl")), timed);

    const auto to_pcapng =
        run({"convert", (dir.path / "t.jsonl").string(), (dir.path / "t.pcapng").string()});
    ASSERT_EQ(to_pcapng.code, 0) << to_pcapng.err;
    // Compared as a whole, so the message must come once although three records carry timing.
    EXPECT_EQ(to_pcapng.err, "tarvek-cli convert: pcapng cannot hold the measured frame timing "
                             "but for the time of a frame too long (the one pcapng marks)\n");
    ASSERT_EQ(
        run({"convert", (dir.path / "t.pcapng").string(), (dir.path / "back.jsonl").string()}).code,
        0);
    const std::string back = test::read_file(dir.path / "back.jsonl");
    // The frame that is too long keeps its 130.0 and its mark; the other two measurements come
    // back as null.
    EXPECT_NE(
        back.find(
            R"("frame_bits":130.0,"response_bits":null,"interbyte_bits":null,"too_long":true})"),
        std::string::npos)
        << back;
    // A frame within the limit loses all three values. The closing brace right after the last null
    // also shows that no `too_long` was added.
    EXPECT_NE(
        back.find(R"("length":4,"frame_bits":null,"response_bits":null,"interbyte_bits":null})"),
        std::string::npos)
        << back;
    // Read from the pcapng, the mark is all there is: nothing more to lose on the way back.
    const auto again =
        run({"convert", (dir.path / "t.pcapng").string(), (dir.path / "again.pcapng").string()});
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(test::read_file(dir.path / "again.pcapng"), test::read_file(dir.path / "t.pcapng"));

    const auto to_csv =
        run({"convert", (dir.path / "t.jsonl").string(), (dir.path / "t.csv").string()});
    // Csv does not keep even the time of the frame that is too long, so its message names no
    // exception.
    EXPECT_EQ(to_csv.err,
              "tarvek-cli convert: csv cannot hold the measured frame timing (bit times)\n");
}

// Going by way of csv makes the events survive a text format before they become pcapng packets.
TEST(ConvertCommand, TsharkReadsTheEventPacketsOfAConvertedPcapng) {
    if (std::system("tshark --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "tshark is not installed";
    test::ScratchDir dir;
    test::write_file(dir.path / "s.jsonl", sleeping_lines);
    ASSERT_EQ(run({"convert", (dir.path / "s.jsonl").string(), (dir.path / "s.csv").string()}).code,
              0);
    ASSERT_EQ(
        run({"convert", (dir.path / "s.csv").string(), (dir.path / "s.pcapng").string()}).code, 0);
    const std::string out = (dir.path / "s.fields").string();
    // Not tshark_fields: the message type and event ID are wanted here, which that helper does not
    // ask for.
    const std::string command = "tshark -r '" + (dir.path / "s.pcapng").string() +
                                "' -T fields -E separator=, -e frame.time_relative "
                                "-e lin.message_type -e lin.event_id -e lin.frame_id > '" +
                                out + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Frames have type 0, an empty event column and ID 0x50 & 0x3f = 0x10. Events have type 3 and
    // no frame ID: 0xb0b00002 stands at the two sleeps, 0xb0b00004 at the wake-up signal. The
    // frame at 6.0 s that wakes the bus gets no event packet of its own.
    EXPECT_EQ(test::read_file(out), "0.000000000,0,,0x10\n"
                                    "4.000000000,3,0xb0b00002,\n"
                                    "6.000000000,0,,0x10\n"
                                    "10.000000000,3,0xb0b00002,\n"
                                    "12.500000000,3,0xb0b00004,\n"
                                    "12.600000000,0,,0x10\n");
}

// Exit 2 stands for a conversion that could not start: bad arguments or a source that does not
// open. Exit 1 stands for a fault in the data read.
TEST(ConvertCommand, RefusesWhatWouldLoseDataAndTellsFaults) {
    test::ScratchDir dir;
    const std::string in = (dir.path / "m.jsonl").string();
    // The added sixth line is valid JSON but has only a time, which the last case needs; the cases
    // before it are refused for other reasons.
    test::write_file(in, std::string(monitor_lines) + "{\"time\":2}\n");
    const auto same = run({"convert", "--to", "jsonl", in, in});
    EXPECT_EQ(same.code, 2);
    EXPECT_NE(same.err.find("the same file"), std::string::npos);
    // Opening the target for writing would have emptied the source, so its first characters must
    // still be there.
    EXPECT_EQ(test::read_file(in).substr(0, 10), std::string(monitor_lines).substr(0, 10));

    const auto unknown = run({"convert", in, (dir.path / "x.bin").string()});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("give --to"), std::string::npos) << unknown.err;
    // Naming the format does not help when convert does not take it as a target: blf is refused
    // even with --to.
    EXPECT_EQ(run({"convert", "--to", "blf", in, (dir.path / "x.blf").string()}).code, 2);
    // Bytes of no known format: told, and no target file is left behind.
    test::write_file(dir.path / "noise.bin", "garbage\n");
    const auto noise =
        run({"convert", (dir.path / "noise.bin").string(), (dir.path / "noise.csv").string()});
    EXPECT_EQ(noise.code, 1);
    EXPECT_NE(noise.err.find("not a capture of a known format"), std::string::npos) << noise.err;
    EXPECT_FALSE(fs::exists(dir.path / "noise.csv"));
    const auto missing =
        run({"convert", (dir.path / "none.pcapng").string(), (dir.path / "x.csv").string()});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("No such file"), std::string::npos);

    // A fault at line 6: the five records before it are converted, exit 1.
    const auto fault = run({"convert", in, (dir.path / "x.csv").string()});
    // Unlike the noise case, the target stays: exit 1 tells of the fault, while the rows before it
    // are kept for use.
    EXPECT_EQ(fault.code, 1);
    EXPECT_NE(fault.err.find("line 6: no \"header\" or \"data\""), std::string::npos) << fault.err;
    EXPECT_NE(fault.err.find("5 records before it were converted"), std::string::npos);
    const std::string csv = test::read_file(dir.path / "x.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 6); // the header and five rows
}

// Lines the reader passes over on purpose are told once a kind, and the go-to-sleep event of
// another interface's pcapng stays an event in JSON lines.
TEST(ConvertCommand, SkippedLinesAreToldAndAGoToSleepEventStaysOne) {
    test::ScratchDir dir;
    const fs::path asc = dir.path / "woke.asc";
    // The checksum ac fits the enhanced model: protected ID 0x50 + 0x01 + 0x02 = 0x53, inverted
    // 0xac. Of the three SleepModeEvent lines only the entering one becomes a record, which with
    // the frame makes two.
    test::write_file(asc, "date Wed Dec 30 09:00:00.000 pm 2026\n"
                          "base hex  timestamps absolute\n"
                          "Begin Triggerblock Wed Dec 30 09:00:00.000 pm 2026\n"
                          "   0.010000 L1 10 Rx 2 01 02 checksum = ac\n"
                          "   0.020000 L1 SleepModeEvent entering sleep mode (go-to-sleep "
                          "command)\n"
                          "   4.020000 L1 SleepModeEvent leaving sleep mode\n"
                          "   4.030000 L1 SleepModeEvent leaving sleep mode\n"
                          "End TriggerBlock\n");
    const auto a = run({"convert", asc.string(), (dir.path / "woke.jsonl").string()});
    ASSERT_EQ(a.code, 0) << a.err;
    // rfind from position 0 tests for a prefix, so whatever follows the count is left open.
    EXPECT_EQ(a.out.rfind("2 records", 0), 0u) << a.out;
    // Two lines say the bus woke, the sixth and seventh of the file; the message is given for the
    // kind and names the first.
    EXPECT_NE(a.err.find(asc.string() + ": SleepModeEvent leaving sleep mode lines skipped (first "
                                        "on line 6): the bus woke; no record stands for it\n"),
              std::string::npos)
        << a.err;
    const std::string jsonl = test::read_file(dir.path / "woke.jsonl");
    // Times count from the first record: 0.020000 in the asc less the frame's 0.010000 gives
    // 0.010000. Channel L1 becomes port 1.
    EXPECT_NE(jsonl.find(R"({"event":"go-to-sleep","time":0.010000,"port":1})"), std::string::npos)
        << jsonl;
}

} // namespace
} // namespace tarvek::cli
