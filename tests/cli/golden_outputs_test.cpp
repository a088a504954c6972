// The text writers against files they wrote before they were made fast: every number form
// (times, bit times, scaled values in fixed and exponent form, BCD, characters, byte arrays)
// and every kind of row (errors, wake-ups, bus events, other ports, cut frames) must come out
// byte for byte as it did.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "scratch_dir.h"

namespace tarvek::cli {
namespace {

namespace fs = std::filesystem;

const fs::path golden = TARVEK_SOURCE_DIR "/tests/data/golden";

struct GoldenCase {
    std::vector<std::string> args; // before the capture and the output
    bool export_form;              // export takes -o OUT, convert takes OUT
    std::string expected;          // the file in tests/data/golden
};

TEST(GoldenOutputs, WritersGiveTheFilesTheyGaveBefore) {
    const std::string capture = (golden / "capture.jsonl").string();
    const std::string probe_ldf = (golden / "golden.ldf").string();
    const std::string demo_ldf = TARVEK_SOURCE_DIR "/examples/demo.ldf";
    const std::vector<GoldenCase> cases = {
        {{"convert"}, false, "capture.csv"},
        {{"convert"}, false, "converted.jsonl"},
        {{"export", "--signals", "--ldf", probe_ldf}, true, "signals.csv"},
        {{"export", "--signals", "--ldf", probe_ldf}, true, "signals.jsonl"},
        {{"export", "--signals", "--ldf", demo_ldf}, true, "demo_signals.jsonl"},
    };
    test::ScratchDir dir;
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string out = (dir.path / c.expected).string();
        std::vector<std::string> args = c.args;
        args.push_back(capture);
        if (c.export_form) args.push_back("-o");
        args.push_back(out);
        const CliResult result = run(args);
        ASSERT_EQ(result.code, 0) << result.err;
        const std::string want = test::read_file(golden / c.expected);
        const std::string got = test::read_file(out);
        ASSERT_FALSE(want.empty());
        if (got == want) continue;
        // The first line that differs says more than two files of kilobytes.
        const auto got_lines = lines(got);
        const auto want_lines = lines(want);
        for (std::size_t i = 0; i < std::min(got_lines.size(), want_lines.size()); ++i)
            ASSERT_EQ(got_lines[i], want_lines[i]) << "line " << i + 1;
        ASSERT_EQ(got_lines.size(), want_lines.size());
        ADD_FAILURE() << "the files differ in their line ends";
    }
}

} // namespace
} // namespace tarvek::cli
