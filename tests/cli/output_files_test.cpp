#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture/capture_convert.h"
#include "cli_harness.h"
#include "scratch_dir.h"

namespace tarvek::cli {
namespace {

namespace fs = std::filesystem;

const std::string demo_ldf = TARVEK_SOURCE_DIR "/examples/demo.ldf";

// One frame of the demo's left door, as monitor prints it.
constexpr const char* door_line =
    R"({"seq":1,"time":0.000000,"port":1,"state":0,"state_text":"","model":2,"model_text":"enhanced","header":"00 55 20","data":"00 fd 00","checksum":"e1","length":3})"
    "\n";

// Writing an output opens it empty: a file that is also an input would be lost, however the
// two names reach it.
TEST(OutputFiles, NoCommandWritesOverOneOfItsInputs) {
    test::ScratchDir dir;
    const fs::path capture = dir.path / "v.jsonl";
    test::write_file(capture, door_line);
    fs::create_symlink("v.jsonl", dir.path / "link.jsonl");
    fs::create_hard_link(capture, dir.path / "hard.jsonl");
    const std::string ldf_copy = (dir.path / "demo.ldf").string();
    fs::copy_file(demo_ldf, ldf_copy);
    const std::string in = capture.string();
    const std::string dotted = (dir.path / "." / "v.jsonl").string();
    const std::string link = (dir.path / "link.jsonl").string();
    const std::string hard = (dir.path / "hard.jsonl").string();
    const std::string svg = (dir.path / "v.svg").string();
    const std::string ldf_link = (dir.path / "ldf.csv").string();
    fs::create_symlink("demo.ldf", ldf_link);
    const std::string hard_svg = (dir.path / "hard.svg").string();
    fs::create_hard_link(capture, hard_svg);
    const std::vector<std::vector<std::string>> cases = {
        {"export", "--ldf", demo_ldf, in, "--signals", "-o", dotted},
        {"export", "--ldf", demo_ldf, in, "--signals", "-o", link},
        {"export", "--ldf", demo_ldf, link, "--signals", "-o", hard},
        {"export", "--ldf", ldf_copy, in, "--signals", "-o", ldf_link},
        {"plot", in, "--byte", "0x20:0", "-o", hard_svg},
        {"convert", "--to", "jsonl", in, link},
        {"monitor", "--csv", svg, "--pcap", (dir.path / "." / "v.svg").string(), "virtual"},
        {"monitor", "--ldf", ldf_copy, "--csv", ldf_copy, "virtual"},
    };
    for (const auto& args : cases) {
        const CliResult r = run(args);
        EXPECT_EQ(r.code, 2) << args[0] << " " << args.back();
        EXPECT_NE(r.err.find("the same file"), std::string::npos) << r.err;
        EXPECT_EQ(test::read_file(capture), door_line);
    }
    // Plot's output and input: symlinked the other way round.
    fs::create_symlink("v.jsonl", dir.path / "pic.svg");
    const CliResult plot =
        run({"plot", in, "--byte", "0x20:0", "-o", (dir.path / "pic.svg").string()});
    EXPECT_EQ(plot.code, 2);
    EXPECT_EQ(plot.err, "tarvek-cli plot: the output '" + (dir.path / "pic.svg").string() +
                            "' is the same file as the input '" + in + "'\n");
    EXPECT_EQ(test::read_file(capture), door_line);
    EXPECT_EQ(test::read_file(ldf_copy), test::read_file(demo_ldf));
}

// Each file written whole tells the system's reason when the disk is full, and the command
// is named once.
TEST(OutputFiles, AFullDiskIsToldWithTheSystemsReason) {
    test::ScratchDir dir;
    const std::string in = (dir.path / "v.jsonl").string();
    test::write_file(in, door_line);
    for (const char* name : {"full.csv", "full.jsonl", "full.svg", "full.asc"})
        fs::create_symlink("/dev/full", dir.path / name);
    const auto full = [&](const char* name) { return (dir.path / name).string(); };
    const std::vector<std::vector<std::string>> cases = {
        {"convert", in, full("full.csv")},
        {"convert", in, full("full.jsonl")},
        {"convert", in, full("full.asc")},
        {"export", "--ldf", demo_ldf, in, "--signals", "-o", full("full.csv")},
        {"export", "--ldf", demo_ldf, in, "--signals", "-o", full("full.jsonl")},
        {"plot", in, "--byte", "0x20:0", "-o", full("full.svg")},
    };
    for (const auto& args : cases) {
        const CliResult r = run(args);
        EXPECT_EQ(r.code, 2) << args[0];
        EXPECT_EQ(r.err, "tarvek-cli " + args[0] + ": cannot write '" + args.back() +
                             "': No space left on device\n");
    }
}

TEST(OutputFiles, AnOptionGivenTwiceIsToldAsSuchAndNoCommandIsNamedTwice) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"plot", "--ldf", demo_ldf, "x.jsonl", "--ldf", demo_ldf, "--bus", "-o", "x.svg"},
         "tarvek-cli plot: --ldf given twice\n"},
        {{"plot", "x.jsonl", "--bus", "--bus", "-o", "x.svg"},
         "tarvek-cli plot: --bus given twice\n"},
        {{"stats", "--baud=19200", "--baud", "9600", "x.jsonl"},
         "tarvek-cli stats: --baud given twice\n"},
        {{"convert", "--to", "csv", "--to=asc", "a", "b"},
         "tarvek-cli convert: --to given twice\n"},
        {{"plot", "a", "b", "-o", "x.svg"}, "tarvek-cli plot: one CAPTURE\n"},
        {{"export", "a"}, "tarvek-cli export: --signals (one row per signal sample)\n"},
        {{"stats"}, "tarvek-cli stats: one CAPTURE\n"},
        {{"convert", "a"}, "tarvek-cli convert: needs IN and OUT\n"},
        {{"monitor", "--fast", "virtual"}, "tarvek-cli monitor: unknown option --fast\n"},
    };
    for (const auto& c : cases) {
        const CliResult r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
}

// One rule for every format: a file of no bytes is a fault (exit 1), a file with its format's
// frame but no records a capture that is empty (exit 0).
TEST(OutputFiles, AnEmptyFileIsAFaultInEveryFormatAndAnEmptyCaptureIsNot) {
    test::ScratchDir dir;
    for (const char* format : {"pcapng", "pcap", "csv", "jsonl", "asc"}) {
        const std::string empty = (dir.path / (std::string("empty.") + format)).string();
        test::write_file(empty, "");
        const CliResult stats = run({"stats", empty});
        EXPECT_EQ(stats.code, 1) << format;
        EXPECT_EQ(stats.err, "tarvek-cli stats: " + empty + ": the file is empty" +
                                 (std::string(format) == "csv" ? ": no CSV header line\n"
                                                               : ": no capture in it\n"));
        const std::string out = (dir.path / (std::string("out.") + format)).string();
        EXPECT_EQ(run({"convert", "--to", "csv", empty, out}).code, 1) << format;
        EXPECT_FALSE(fs::exists(out)) << format;
    }
    for (const CaptureFormat format :
         {CaptureFormat::pcapng, CaptureFormat::csv, CaptureFormat::asc}) {
        const std::string path = (dir.path / ("none." + std::string(format_name(format)))).string();
        std::string error;
        auto writer = open_capture_writer(path, format, 0, error);
        ASSERT_TRUE(writer && writer->finish()) << error;
        const CliResult stats = run({"stats", path});
        EXPECT_EQ(stats.code, 0) << path << ": " << stats.err;
        EXPECT_EQ(stats.out,
                  "{\"total\":0,\"duration_s\":0.000000,\"bus_load_pct\":null,\"errors\":0}\n");
    }
}

} // namespace
} // namespace tarvek::cli
