#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "lin/lin_rules.h"
#include "scratch_dir.h"

namespace tarvek::cli {
namespace {

const std::string demo_ldf = TARVEK_SOURCE_DIR "/examples/demo.ldf";

// The decode lines of DoorLeft_Status every 50 ms from `start_us`, WindowPosLeft at `first`
// and rising by 20, on `port`.
std::vector<std::string> door_lines(std::int64_t start_us, int first, int port) {
    std::string bytes;
    for (int i = 0; i < 5; ++i) {
        std::int64_t t = start_us + i * 50'000;
        const std::uint8_t pid = protected_id(0x20);
        const std::vector<std::uint8_t> data = {static_cast<std::uint8_t>(first + 20 * i), 0xFD, 0};
        std::vector<std::uint8_t> frame = {0x00, sync_byte, pid};
        frame.insert(frame.end(), data.begin(), data.end());
        frame.push_back(enhanced_checksum(pid, data));
        for (std::size_t b = 0; b < frame.size(); ++b, t += 520) {
            char line[40];
            std::snprintf(line, sizeof line, "%lld %02x%s\n", static_cast<long long>(t), frame[b],
                          b == 0 ? " break" : "");
            bytes += line;
        }
    }
    const CliResult decoded = run({"decode"}, bytes);
    EXPECT_EQ(decoded.code, 0) << decoded.err;
    std::vector<std::string> out;
    for (std::string line : lines(decoded.out)) {
        const std::size_t at = line.find("\"port\":1,");
        if (at != std::string::npos) line.replace(at, 9, "\"port\":" + std::to_string(port) + ",");
        out.push_back(line);
    }
    return out;
}

// Two door modules on two buses, 25 ms apart: port 1 from 0 s at 10, port 2 from 0.025 s at 100.
std::string two_bus_capture(const test::ScratchDir& dir) {
    std::vector<std::string> all = door_lines(0, 10, 1);
    for (const std::string& line : door_lines(25'000, 100, 2))
        all.push_back(line);
    // Both decodes count time from their own first record: the second starts 25 ms in.
    for (std::size_t i = 5; i < all.size(); ++i) {
        const std::string time = field(all[i], "time");
        char shifted[32];
        std::snprintf(shifted, sizeof shifted, "%.6f", std::stod(time) + 0.025);
        all[i].replace(all[i].find(time), time.size(), shifted);
    }
    std::stable_sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
        return std::stod(field(a, "time")) < std::stod(field(b, "time"));
    });
    std::string text;
    for (const std::string& line : all)
        text += line + "\n";
    const auto path = dir.path / "two.jsonl";
    test::write_file(path, text);
    return path.string();
}

// The commands that decode by one description file take one bus: port N, else the first
// record's, and say how many records of the other ports they left out.
TEST(PortChoice, ExportPlotAndCheckTakeOneBusOfACaptureOfSeveral) {
    const test::ScratchDir dir;
    const std::string capture = two_bus_capture(dir);
    const std::string note = "5 records of other ports were left out (--port N chooses the bus)";
    const struct {
        std::vector<std::string> port;
        const char* first_raw;
        const char* cursor;
    } cases[] = {
        {{}, "10", "WindowPosLeft: 15 %"},
        {{"--port", "1"}, "10", "WindowPosLeft: 15 %"},
        {{"--port", "2"}, "100", "WindowPosLeft: 50 %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first_raw);
        std::vector<std::string> args = {
            "export", "--ldf", demo_ldf, capture, "--signals", "-o", (dir.path / "s.csv").string()};
        args.insert(args.end(), c.port.begin(), c.port.end());
        const CliResult e = run(args);
        ASSERT_EQ(e.code, 0) << e.err;
        EXPECT_NE(e.err.find("tarvek-cli export: " + note), std::string::npos) << e.err;
        const auto rows = lines(test::read_file(dir.path / "s.csv"));
        ASSERT_GT(rows.size(), 1u);
        EXPECT_EQ(rows.size(), 1u + 5u * 5u); // five signals of five frames
        EXPECT_NE(rows[1].find(std::string(",WindowPosLeft,") + c.first_raw + ","),
                  std::string::npos)
            << rows[1];

        args = {"plot",          "--ldf",    demo_ldf, capture, "--signal",
                "WindowPosLeft", "--cursor", "0.07",   "-o",    (dir.path / "p.svg").string()};
        args.insert(args.end(), c.port.begin(), c.port.end());
        const CliResult p = run(args);
        ASSERT_EQ(p.code, 0) << p.err;
        EXPECT_EQ(p.out, std::string(c.cursor) + "\n");

        args = {"check", "--ldf", demo_ldf, capture};
        args.insert(args.end(), c.port.begin(), c.port.end());
        const CliResult k = run(args);
        EXPECT_NE(k.err.find("tarvek-cli check: " + note), std::string::npos) << k.err;
        EXPECT_EQ(field(lines(k.out).back(), "frames"), "5") << k.out;
    }
    EXPECT_EQ(run({"check", "--port", "2", "--ldf", demo_ldf, "virtual"}).code, exit_cannot_run);
}

} // namespace
} // namespace tarvek::cli
