#include <gtest/gtest.h>

#include "bus_bytes.h"
#include "cli_harness.h"
#include "scratch_dir.h"

namespace tarvek::cli {
namespace {

// A motor whose temperature encoding names raw 0 "Initial" inside its physical range
// (0..80, 0.5, -20, "Degree"), with a 16-bit position array from bit 7.
const std::string motor_ldf = TARVEK_TEST_DATA "/ldf/temperature.ldf";

// Three frames of the motor, 50 ms apart: temperature raw 0, 4 and 127 ("Invalid", outside
// the range), position c4 09, 02 01 and 00 00.
std::string motor_bytes() {
    std::string bytes;
    const std::vector<std::uint8_t> frames[] = {
        {0x00, 0xE2, 0x04, 0x00}, {0x04, 0x81, 0x00, 0x01}, {0x7F, 0x00, 0x00, 0x00}};
    for (int n = 0; n < 3; ++n)
        bytes += frame_input(n * 50'000, 51, frames[n]);
    return bytes;
}

// The same frames as JSON lines, and as pcapng that names no checksum model, as captures of
// other writers often do.
struct MotorCaptures {
    std::string known, unknown;
};

MotorCaptures motor_captures(const test::ScratchDir& dir) {
    const CliResult decoded = run({"decode"}, motor_bytes());
    EXPECT_EQ(decoded.code, exit_ok) << decoded.err;
    MotorCaptures c{(dir.path / "motor.jsonl").string(), (dir.path / "motor.pcapng").string()};
    test::write_file(c.known, decoded.out);
    std::string unknown = decoded.out;
    const std::string model = R"("model":2,"model_text":"enhanced")";
    for (std::size_t at; (at = unknown.find(model)) != std::string::npos;)
        unknown.replace(at, model.size(), R"("model":0,"model_text":"")");
    const std::string unknown_jsonl = (dir.path / "unknown.jsonl").string();
    test::write_file(unknown_jsonl, unknown);
    const CliResult converted = run({"convert", unknown_jsonl, c.unknown});
    EXPECT_EQ(converted.code, exit_ok) << converted.err;
    return c;
}

// The rows export writes of a capture to `out` (its extension names the form).
std::vector<std::string> export_rows(const std::string& capture, const std::filesystem::path& out) {
    const CliResult r =
        run({"export", "--ldf", motor_ldf, capture, "--signals", "-o", out.string()});
    EXPECT_EQ(r.code, exit_ok) << r.err;
    return lines(test::read_file(out));
}

TEST(SignalOutputs, DecodeShowsThePhysicalValueWithTheLogicalTextBesideIt) {
    const CliResult r = run({"decode", "--ldf", motor_ldf}, motor_bytes());
    ASSERT_EQ(r.code, exit_ok) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out;
    EXPECT_NE(out[0].find(R"j("Motor1Temp":"-20 Degree (Initial)")j"), std::string::npos) << out[0];
    EXPECT_NE(out[0].find(R"("Motor1Temp":{"raw":0,"value":-20,"unit":"Degree",)"
                          R"("logical":"Initial","kind":"physical"})"),
              std::string::npos)
        << out[0];
    EXPECT_NE(out[0].find(R"("Motor1Position":"c4 09")"), std::string::npos) << out[0];
    EXPECT_NE(out[2].find(R"("Motor1Temp":{"raw":127,"value":null,"unit":"",)"
                          R"("logical":"Invalid","kind":"logical"})"),
              std::string::npos)
        << out[2];
}

// stats, export and plot read the same frames by one rule, whatever model the capture names.
TEST(SignalOutputs, StatsExportAndPlotTakeTheSameFramesWithEitherModel) {
    const test::ScratchDir dir;
    const MotorCaptures captures = motor_captures(dir);
    for (const std::string& capture : {captures.known, captures.unknown}) {
        const CliResult stats = run({"stats", "--ldf", motor_ldf, "--signals", capture});
        ASSERT_EQ(stats.code, exit_ok) << stats.err;
        EXPECT_NE(stats.out.find(R"({"port":1,"signal":"Motor1Temp","frame":"Motor1State_Cycl",)"
                                 R"("count":3,"min":-20,"max":-18,"changes":2,"last":"Invalid"})"),
                  std::string::npos)
            << capture << "\n"
            << stats.out;

        EXPECT_EQ(export_rows(capture, dir.path / "samples.csv").size(), 10u) << capture;

        const auto svg = dir.path / "temp.svg";
        const CliResult plot = run({"plot", "--ldf", motor_ldf, capture, "--signal", "Motor1Temp",
                                    "--cursor", "0.01", "-o", svg.string()});
        ASSERT_EQ(plot.code, exit_ok) << plot.err;
        EXPECT_EQ(plot.out, "Motor1Temp: -20 Degree (Initial)\n") << capture;
    }
}

// raw holds numbers only, so a typed reader keeps the column numeric; a byte array's bytes
// go to text (and to "bytes" in JSON lines).
TEST(SignalOutputs, TheLongFormExportStaysTyped) {
    const test::ScratchDir dir;
    const MotorCaptures captures = motor_captures(dir);
    const auto rows = export_rows(captures.known, dir.path / "samples.csv");
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0], "time_s,id,frame,signal,raw,value,unit,text");
    EXPECT_EQ(rows[1], "0.000000,51,Motor1State_Cycl,Motor1Temp,0,-20,Degree,-20 (Initial)");
    EXPECT_EQ(rows[2], "0.000000,51,Motor1State_Cycl,Motor1Position,,,,c4 09");
    EXPECT_EQ(rows[3], "0.000000,51,Motor1State_Cycl,Motor1LinError,0,,,0");
    EXPECT_EQ(rows[7], "0.100000,51,Motor1State_Cycl,Motor1Temp,127,,,Invalid");

    const auto objects = export_rows(captures.known, dir.path / "samples.jsonl");
    ASSERT_EQ(objects.size(), 9u);
    EXPECT_EQ(objects[0], R"({"time_s":0.000000,"id":51,"frame":"Motor1State_Cycl",)"
                          R"("signal":"Motor1Temp","raw":0,"bytes":null,"value":-20,)"
                          R"j("unit":"Degree","text":"-20 (Initial)"})j");
    EXPECT_EQ(objects[1], R"({"time_s":0.000000,"id":51,"frame":"Motor1State_Cycl",)"
                          R"("signal":"Motor1Position","raw":null,"bytes":"c4 09","value":null,)"
                          R"("unit":"","text":"c4 09"})");
}

TEST(SignalOutputs, CheckHintsAtTheOverlapAndTheUnalignedArray) {
    const CliResult r = run({"ldf", "check", motor_ldf});
    EXPECT_EQ(r.code, exit_ok) << r.err;
    EXPECT_EQ(r.out, motor_ldf +
                         ":23: hint: byte array not byte aligned: Motor1Position in "
                         "Motor1State_Cycl\n" +
                         motor_ldf +
                         ":31: hint: Logical values also in a physical range: encTemperature "
                         "(0..1)\n");
}

} // namespace
} // namespace tarvek::cli
