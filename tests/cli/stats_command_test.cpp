/*
 * Runs the stats command end to end: bus bytes written as text go through decode, the JSON lines
 * it prints are saved in a scratch directory, and stats reads that capture back, in one test also
 * after convert has put it into other formats. The expected figures therefore follow from the
 * times and bytes fed to decode. The last test covers a capture that breaks off and arguments that
 * keep the command from running.
 */
#include <gtest/gtest.h>

#include "bus_bytes.h"
#include "cli_harness.h"
#include "scratch_dir.h"

namespace tarvek::cli {
namespace {

const std::string demo_ldf = TARVEK_SOURCE_DIR "/examples/demo.ldf";

// A capture in the JSON lines of decode: Rain_Status every 50 ms with its rain intensity
// rising, DoorLeft_Status 10 ms after each, and a header at 0x05 that no one answers.
std::string demo_capture(const test::ScratchDir& dir) {
    std::string bytes;
    // Rain_Status falls at 0, 50 ... 200 ms with intensities 10 to 14, DoorLeft_Status at 10, 60
    // ... 210 ms. With the two frames after the loop the capture holds 12 records, a number the
    // tests below rely on.
    for (int n = 0; n < 5; ++n) {
        const std::int64_t t = n * 50'000;
        bytes += frame_input(t, 0x30, {static_cast<std::uint8_t>(10 + n), 0xC4, 0x09, 0xFE, 0});
        bytes += frame_input(t + 10'000, 0x20, {0x00, 0xFD, static_cast<std::uint8_t>(n)});
    }
    bytes += frame_input(240'000, 0x05, {});
    // Coming 50 ms after the last Rain_Status, it also keeps the period exact, and its 0x0F is the
    // sixth intensity: hence max 15 and 5 changes.
    bytes += frame_input(250'000, 0x30, {0x0F, 0xC4, 0x09, 0xFE, 0}); // ends the no-answer
    const CliResult decoded = run({"decode"}, bytes);
    // EXPECT and not ASSERT, because a fatal GoogleTest assertion needs a function that returns
    // void.
    EXPECT_EQ(decoded.code, exit_ok) << decoded.err;
    const std::string path = (dir.path / "capture.jsonl").string();
    test::write_file(path, decoded.out);
    return path;
}

TEST(StatsCommand, EachFramesPeriodAndTheSignalsOfACapture) {
    const test::ScratchDir dir;
    const std::string capture = demo_capture(dir);
    const CliResult r = run({"stats", "--ldf", demo_ldf, "--signals", capture});
    ASSERT_EQ(r.code, exit_ok) << r.err;
    const auto out = lines(r.out);
    ASSERT_GE(out.size(), 4u) << r.out;
    EXPECT_EQ(field(out[0], "frame"), "\"Rain_Status\"");
    EXPECT_EQ(field(out[0], "count"), "6");
    EXPECT_NE(out[0].find(R"("period_ms":{"last":50.000,"min":50.000,"mean":50.000,)"
                          R"("max":50.000,"jitter":0.000})"),
              std::string::npos)
        << out[0];
    EXPECT_EQ(field(out[1], "frame"), "\"DoorLeft_Status\"");
    EXPECT_NE(out[1].find(R"("states":{"ok":5})"), std::string::npos) << out[1];
    EXPECT_NE(out[2].find(R"({"port":1,"id":5,"frame":null,"count":1,"states":{"NoAnswer":1})"),
              std::string::npos)
        << out[2];
    // 6 Rain_Status, 5 DoorLeft_Status and the unanswered header make 12; only that header is an
    // error.
    EXPECT_EQ(field(out[3], "total"), "12");
    EXPECT_EQ(field(out[3], "errors"), "1");
    EXPECT_NE(r.out.find(R"({"port":1,"signal":"RainIntensity","frame":"Rain_Status","count":6,)"
                         R"("min":10,"max":15,"changes":5,"last":"15 %"})"),
              std::string::npos)
        << r.out;
    // A signal whose frame never came still gets its line, with count 0.
    EXPECT_NE(r.out.find(R"({"port":1,"signal":"WiperMode","frame":"BCM_Command","count":0,)"),
              std::string::npos);

    // Without a description file the identifiers still count, unnamed.
    const CliResult bare = run({"stats", capture});
    ASSERT_EQ(bare.code, exit_ok) << bare.err;
    EXPECT_EQ(field(lines(bare.out)[0], "frame"), "null");
    // Three identifiers and the totals, with no signal lines because --signals is not given.
    EXPECT_EQ(lines(bare.out).size(), 4u);
}

// The bus falls asleep after 4 s of quiet and a wake-up signal rouses it: neither is a frame,
// in any format the capture comes in.
TEST(StatsCommand, BusSleepsAndWakeUpsAreNoFramesInAnyFormat) {
    const test::ScratchDir dir;
    std::string bytes = frame_input(0, 0x30, {10, 0xC4, 0x09, 0xFE, 0});
    bytes += "5000000 80\n"; // the wake-up, 5 s later
    bytes += frame_input(5'100'000, 0x30, {11, 0xC4, 0x09, 0xFE, 0});
    const CliResult decoded = run({"decode"}, bytes);
    ASSERT_EQ(decoded.code, exit_ok) << decoded.err;
    // If decode reported no sleep, the counts below would hold without testing anything, so its
    // event must be in the capture first.
    ASSERT_NE(decoded.out.find(R"("event":"sleep")"), std::string::npos) << decoded.out;
    const std::string jsonl = (dir.path / "sleep.jsonl").string();
    test::write_file(jsonl, decoded.out);
    for (const char* extension : {".jsonl", ".csv", ".pcapng"}) {
        std::string capture = jsonl;
        if (std::string(extension) != ".jsonl") {
            capture = (dir.path / (std::string("sleep") + extension)).string();
            const CliResult converted = run({"convert", jsonl, capture});
            ASSERT_EQ(converted.code, exit_ok) << converted.err;
        }
        const CliResult r = run({"stats", capture});
        ASSERT_EQ(r.code, exit_ok) << r.err;
        const auto out = lines(r.out);
        // One line for identifier 0x30 (48) and one for the totals: a sleep or wake-up taken for a
        // frame would add a line or raise the total above 2.
        ASSERT_EQ(out.size(), 2u) << extension << "\n" << r.out;
        EXPECT_EQ(field(out[0], "id"), "48") << extension;
        EXPECT_EQ(field(out[0], "count"), "2") << extension;
        EXPECT_EQ(field(out[1], "total"), "2") << extension;
        EXPECT_EQ(field(out[1], "errors"), "0") << extension;
    }
}

TEST(StatsCommand, ABrokenCaptureCountsWhatCameBeforeAndBadArgumentsExitTwo) {
    const test::ScratchDir dir;
    const std::string capture = demo_capture(dir);
    const std::string broken = (dir.path / "broken.jsonl").string();
    // An object cut off after its key follows the 12 good records: the total must still come out
    // as 12, while the exit code and the path in the error text report the bad line.
    test::write_file(broken, test::read_file(capture) + "{\"seq\":\n");
    const CliResult r = run({"stats", broken});
    EXPECT_EQ(r.code, exit_input_errors);
    EXPECT_NE(r.err.find(broken), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(R"("total":12)"), std::string::npos) << r.out;

    // Each message is a fragment looked for in the error text, so the wording around it may change
    // freely.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } bad[] = {
        {{"stats"}, "one CAPTURE"},
        {{"stats", "--signals", capture}, "--signals needs --ldf"},
        {{"stats", (dir.path / "none.pcapng").string()}, "none.pcapng"},
        {{"stats", "--ldf", (dir.path / "none.ldf").string(), capture}, "cannot read"},
    };
    for (const auto& b : bad) {
        const CliResult e = run(b.args);
        EXPECT_EQ(e.code, exit_cannot_run) << b.message;
        EXPECT_NE(e.err.find(b.message), std::string::npos) << e.err;
    }
}

} // namespace
} // namespace tarvek::cli
