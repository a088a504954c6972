#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_harness.h"
#include "lin/lin_rules.h"

namespace tarvek::cli {
namespace {

const std::string demo_ldf = TARVEK_SOURCE_DIR "/examples/demo.ldf";

// The demo's left door reporting every 50 ms, its window moving 10 % a frame and its lock
// opening half way: received bytes as decode reads them, turned into a JSON lines capture.
std::string door_capture(const std::filesystem::path& dir) {
    std::ostringstream bytes;
    std::int64_t t = 0;
    for (int i = 0; i < 10; ++i) {
        const std::uint8_t pid = protected_id(0x20);
        const std::vector<std::uint8_t> data = {static_cast<std::uint8_t>(i * 20),
                                                static_cast<std::uint8_t>(i < 5 ? 0xFD : 0xFC), 0};
        std::vector<std::uint8_t> frame = {0x00, sync_byte, pid};
        frame.insert(frame.end(), data.begin(), data.end());
        frame.push_back(enhanced_checksum(pid, data));
        for (std::size_t b = 0; b < frame.size(); ++b) {
            char line[32];
            std::snprintf(line, sizeof line, "%lld %02x%s\n", static_cast<long long>(t), frame[b],
                          b == 0 ? " break" : "");
            bytes << line;
            t += 520;
        }
        t = (i + 1) * 50'000;
    }
    const CliResult decoded = run({"decode"}, bytes.str());
    EXPECT_EQ(decoded.code, 0) << decoded.err;
    const auto path = dir / "door.jsonl";
    std::ofstream(path) << decoded.out;
    return path.string();
}

struct Scratch {
    Scratch()
        : dir(std::filesystem::temp_directory_path() /
              ("tarvek-plot-cli-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir);
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

std::string head(const std::filesystem::path& path, std::size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    return s.substr(0, static_cast<std::size_t>(in.gcount()));
}

TEST(PlotCommand, DrawsTheSignalsAndTellsTheirValuesAtTheCursor) {
    Scratch scratch;
    const std::string capture = door_capture(scratch.dir);
    const auto png = scratch.dir / "door.png";
    const CliResult r = run({"plot", "--ldf", demo_ldf, capture, "--signal", "WindowPosLeft",
                             "--signal", "DoorLockLeft", "--cursor", "0.31", "-o", png.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // At 0.31 s the frame of 0.30 s is in force: raw 120 is 60 %, the lock open.
    EXPECT_EQ(r.out, "WindowPosLeft: 60 %\nDoorLockLeft: Unlocked\n");
    EXPECT_EQ(head(png, 8), "\x89PNG\r\n\x1a\n");

    const auto svg = scratch.dir / "door.svg";
    ASSERT_EQ(
        run({"plot", "--ldf", demo_ldf, capture, "--signal", "WindowPosLeft", "-o", svg.string()})
            .code,
        0);
    EXPECT_NE(head(svg, 4096).find("WindowPosLeft [%]"), std::string::npos);
}

// A description file's texts reach the terminal as every command shows them: escaped.
TEST(PlotCommand, TheCursorsTextsFromTheFileAreShownEscaped) {
    Scratch scratch;
    const std::string capture = door_capture(scratch.dir);
    std::ifstream demo(demo_ldf);
    std::stringstream text;
    text << demo.rdbuf();
    std::string ldf = text.str();
    ldf.replace(ldf.find("\"Unlocked\""), 10, "\"\x1b]0;pwned\x07\"");
    const auto ldf_path = scratch.dir / "title.ldf";
    std::ofstream(ldf_path) << ldf;
    const CliResult r =
        run({"plot", "--ldf", ldf_path.string(), capture, "--signal", "DoorLockLeft", "--cursor",
             "0.31", "-o", (scratch.dir / "x.svg").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "DoorLockLeft: \\x1b]0;pwned\\x07\n");
}

TEST(PlotCommand, RefusesWhatItCannotDraw) {
    Scratch scratch;
    const std::string capture = door_capture(scratch.dir);
    const std::string out = (scratch.dir / "x.png").string();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"plot", "--ldf", demo_ldf, capture, "--signal", "Nope", "-o", out}, "no signal 'Nope'"},
        {{"plot", capture, "--signal", "WindowPosLeft", "-o", out}, "needs --ldf"},
        {{"plot", capture, "--bus", "-o", "x.jpg"}, "OUT.png or"},
        {{"plot", capture, "-o", out}, "name what to plot"},
        {{"plot", "--ldf", demo_ldf, "/nonexistent.pcapng", "--bus", "-o", out}, "nonexistent"},
        {{"plot", capture, "--bus", "-o", "/nonexistent-dir/x.png"}, "cannot write"},
        {{"plot", capture, "--byte", "0x20", "-o", out}, "ID:N"},
    };
    for (const Case& c : cases) {
        const CliResult r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(ExportCommand, OneRowPerSignalSampleInLongForm) {
    Scratch scratch;
    const std::string capture = door_capture(scratch.dir);
    const auto csv = scratch.dir / "s.csv";
    ASSERT_EQ(run({"export", "--ldf", demo_ldf, capture, "--signals", "-o", csv.string()}).code, 0);
    std::ifstream in(csv);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // A header, then five signals a frame for ten frames.
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0], "time_s,id,frame,signal,raw,value,unit,text");
    EXPECT_EQ(lines[1].substr(lines[1].find(',')), ",32,DoorLeft_Status,WindowPosLeft,0,0,%,0");
    // The sixth frame: raw 100 is 50 %, and the lock has opened.
    EXPECT_EQ(lines[26], "0.250000,32,DoorLeft_Status,WindowPosLeft,100,50,%,50");
    EXPECT_EQ(lines[27], "0.250000,32,DoorLeft_Status,DoorLockLeft,0,,,Unlocked");

    const auto jsonl = scratch.dir / "s.jsonl";
    ASSERT_EQ(run({"export", "--ldf", demo_ldf, capture, "--signals", "-o", jsonl.string()}).code,
              0);
    std::ifstream jin(jsonl);
    std::string first;
    std::getline(jin, first);
    EXPECT_NE(first.find("\"frame\":\"DoorLeft_Status\",\"signal\":\"WindowPosLeft\",\"raw\":0,"
                         "\"bytes\":null,\"value\":0,\"unit\":\"%\",\"text\":\"0\"}"),
              std::string::npos)
        << first;
}

} // namespace
} // namespace tarvek::cli
