#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "scratch_dir.h"

namespace tarvek::cli {
namespace {

const std::string demo = TARVEK_SOURCE_DIR "/examples/demo.ldf";
const std::string demo_master = "virtual:" + demo + "?master";

// The findings of a check's output, by kind, and its summary line.
struct Checked {
    int code = -1;
    std::vector<std::string> kinds;
    std::string summary;
    std::string err;
};

Checked check(std::vector<std::string> args) {
    std::vector<std::string> all = {"check", "--ldf", demo};
    all.insert(all.end(), args.begin(), args.end());
    const CliResult r = run(all);
    Checked c{r.code, {}, {}, r.err};
    for (const std::string& line : lines(r.out)) {
        if (line.starts_with("{\"schedule\""))
            c.summary = line;
        else
            c.kinds.push_back(field(line, "check"));
    }
    return c;
}

// The demo bus gives no finding. Its master and slaves are threads of a loaded test machine,
// so a few slots may come late or a frame stretch when one is preempted: those two timing
// kinds are let through on at most one frame in twenty (a broken check fires on nearly every
// frame); every other kind must be absent.
void expect_sound_bus(const Checked& c) {
    const std::size_t frames = std::stoul(field(c.summary, "frames"));
    std::size_t timing = 0;
    for (const std::string& kind : c.kinds) {
        if (kind == "\"slot_delay\"" || kind == "\"frame_time\"")
            ++timing;
        else
            ADD_FAILURE() << "finding " << kind;
    }
    EXPECT_LE(timing * 20, frames) << timing << " late slots or long frames";
    EXPECT_EQ(c.code, c.kinds.empty() ? 0 : 1) << c.err;
    EXPECT_EQ(field(c.summary, "schedule"), "\"Normal\"");
}

TEST(CheckCommand, TheDemoBusLiveAndItsCapturesGiveNoFinding) {
    // The slot delays of a live bus wander with the load of the machine that plays it: a
    // tolerance wider than any real master's keeps this about the frames, not the scheduler.
    expect_sound_bus(check({"--duration", "1.5", "--tolerance-ms", "5", demo_master}));

    test::ScratchDir dir;
    const std::string pcap = (dir.path / "demo.pcapng").string();
    const CliResult monitored = run({"monitor", "--count", "120", "--pcap", pcap, demo_master});
    ASSERT_EQ(monitored.code, 0) << monitored.err;
    const std::string jsonl = (dir.path / "demo.jsonl").string();
    std::ofstream(jsonl) << monitored.out;
    for (const std::string& capture : {pcap, jsonl}) {
        SCOPED_TRACE(capture);
        const Checked c = check({"--tolerance-ms", "5", capture});
        expect_sound_bus(c);
        EXPECT_EQ(field(c.summary, "frames"), "120");
    }
    // pcapng keeps one time per frame, and the bit times only of a frame that was too long:
    // the frame time cannot be judged from it, unless the load stretched a frame while
    // recording, which is then found.
    const Checked from_pcap = check({pcap});
    const bool too_long_found = std::find(from_pcap.kinds.begin(), from_pcap.kinds.end(),
                                          "\"frame_time\"") != from_pcap.kinds.end();
    EXPECT_TRUE(too_long_found ||
                from_pcap.summary.find("\"not_measurable\":{\"frame_time\"") != std::string::npos)
        << from_pcap.summary;
}

TEST(CheckCommand, EachFaultOfTheVirtualBusGivesItsKindLive) {
    const std::string bus_tables =
        "slave 0x10 enhanced e0 f8 80 ff\n"
        "slave 0x20 enhanced 00 fd 00\n"
        "slave 0x21 enhanced c8 fd\n"
        "slave 0x30 enhanced 0c c4 09 fe 00\n"
        "header 0x10 10\nheader 0x20 10\nheader 0x21 10\nheader 0x30 20\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"no_answer", "no_response"},
        {"wrong_checksum", "checksum"},
        {"wrong_identifier", "slot_order"},
        {"framing_error", "length"},
        {"short_answer", "length"},
    };
    test::ScratchDir dir;
    for (const auto& [fault, kind] : cases) {
        SCOPED_TRACE(fault);
        const std::string bus = (dir.path / ("f" + fault + ".bus")).string();
        std::ofstream(bus) << bus_tables << (fault.empty() ? "" : "fault 0x20 " + fault + "\n");
        const Checked c = check({"--duration", "0.6", "--tolerance-ms", "5", "virtual:" + bus});
        EXPECT_EQ(field(c.summary, "schedule"), "\"Normal\"");
        if (kind.empty()) {
            expect_sound_bus(c);
            continue;
        }
        EXPECT_EQ(c.code, 1) << c.err;
        EXPECT_NE(std::find(c.kinds.begin(), c.kinds.end(), "\"" + kind + "\""), c.kinds.end());
    }
}

TEST(CheckCommand, AFindingLineNamesItsFrameWithWhatWasExpectedAndSeen) {
    test::ScratchDir dir;
    const std::string bus = (dir.path / "silent.bus").string();
    std::ofstream(bus) << "slave 0x10 enhanced e0 f8 80 ff\nslave 0x21 enhanced c8 fd\n"
                          "slave 0x30 enhanced 0c c4 09 fe 00\nheader 0x10 10\nheader 0x20 10\n"
                          "header 0x21 10\nheader 0x30 20\n";
    const std::string pcap = (dir.path / "silent.pcapng").string();
    ASSERT_EQ(run({"monitor", "--count", "40", "--pcap", pcap, "virtual:" + bus}).code, 0);

    // The recording comes from a thread of a loaded machine: its slot delays may wander.
    const CliResult r = run({"check", "--ldf", demo, "--tolerance-ms", "5", pcap});
    EXPECT_EQ(r.code, 1) << r.err;
    const std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), 11u); // ten turns of the table, the left door silent in each
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        EXPECT_EQ(field(out[i], "check"), "\"no_response\"");
        EXPECT_EQ(field(out[i], "id"), "32");
        EXPECT_EQ(field(out[i], "frame"), "\"DoorLeft_Status\"");
        EXPECT_EQ(field(out[i], "expected"), "3");
        EXPECT_EQ(field(out[i], "seen"), "0");
    }
    // The record's time from the first record: the first silent header in the first turn.
    const double first = std::stod(field(out[0], "time"));
    EXPECT_GT(first, 0.0);
    EXPECT_LT(first, 0.05);
    EXPECT_NE(out.back().find("\"no_response\":10,"), std::string::npos) << out.back();

    // A table named that the bus does not run: the switch to the one it runs is told.
    const Checked named = check({"--schedule", "Configuration", pcap});
    EXPECT_EQ(field(named.summary, "schedule"), "\"Configuration\"");
    ASSERT_FALSE(named.kinds.empty());
    EXPECT_EQ(named.kinds.front(), "\"schedule_switch\"");
}

TEST(CheckCommand, WhatCannotRunExitsTwo) {
    test::ScratchDir dir;
    const std::string garbage = (dir.path / "broken.pcapng").string();
    std::ofstream(garbage) << "not a capture at all";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"check", demo_master}, "--ldf"},
        {{"check", "--ldf", demo, "--schedule", "Nightly", demo_master},
         "no schedule table 'Nightly'"},
        {{"check", "--ldf", demo, "--tolerance-ms", "fast", demo_master}, "--tolerance-ms"},
        {{"check", "--ldf", demo, "--duration", "1", garbage}, "--duration"},
        {{"check", "--ldf", demo, garbage}, "broken.pcapng"},
        {{"check", "--ldf", (dir.path / "none.ldf").string(), garbage}, "none.ldf"},
    };
    for (const auto& [args, told] : cases) {
        const CliResult r = run(args);
        EXPECT_EQ(r.code, 2) << args.back();
        EXPECT_NE(r.err.find(told), std::string::npos) << r.err;
    }
}

} // namespace
} // namespace tarvek::cli
