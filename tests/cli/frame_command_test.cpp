#include <gtest/gtest.h>

#include "cli_harness.h"

namespace tarvek::cli {
namespace {

TEST(FrameCommand, PrintsTheBytesWritten) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"frame", "--enhanced", "0x10", "1", "2"}, "brk 55 50 01 02 ac\n"},
        {{"frame", "0x10", "1", "2"}, "brk 55 50 01 02 fc\n"},
        {{"frame", "60"}, "brk 55 3c\n"},
        {{"frame", "--kind", "1", "0x10"}, "55 d5 55 50\n"},
        {{"frame", "--kind", "2", "0x10"}, "00 fc 55 50\n"},
        {{"frame", "--kind", "2", "--break", "21", "--delimiter", "2", "0x10"}, "00 00 ff 55 50\n"},
        {{"frame", "--wakeup"}, "80\n"},
        {{"frame", "--kind=2", "--wakeup"}, "80\n"},
        {{"frame", "0x3c", "0", "0", "0", "0", "0", "0", "0", "0"},
         "brk 55 3c 00 00 00 00 00 00 00 00 ff\n"},
    };
    for (const auto& c : cases) {
        const CliResult r = run(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << c.args.back();
    }
}

// The range each length's help gives is the one it takes: its ends make a header, one past
// them is a usage error naming the range, never the transceiver's fallback to 13/1.
TEST(FrameCommand, BreakAndDelimiterTakeTheRangeTheirHelpGives) {
    const std::string help = run({"frame", "--help"}).out;
    struct Length {
        std::string option;
        std::string partner; // the other length, set so that the pair stays valid
        std::string partner_value;
    };
    for (const Length& l :
         {Length{"--break", "--delimiter", "1"}, Length{"--delimiter", "--break", "11"}}) {
        const std::size_t line = help.find("\n  " + l.option + " N ");
        ASSERT_NE(line, std::string::npos) << l.option;
        const std::size_t dots = help.find("..", line);
        const std::size_t from = help.find_last_of(" ", dots) + 1;
        const long low = std::stol(help.substr(from, dots - from));
        const long high = std::stol(help.substr(dots + 2));
        const std::string range = std::to_string(low) + ".." + std::to_string(high);
        for (const long v : {low, high}) {
            const CliResult r = run({"frame", "--kind", "2", l.option, std::to_string(v), l.partner,
                                     l.partner_value, "0x10"});
            EXPECT_EQ(r.code, 0) << l.option << " " << v << ": " << r.err;
            EXPECT_EQ(r.err, "");
        }
        for (const long v : {low - 1, high + 1}) {
            const CliResult r = run({"frame", "--kind", "2", l.option, std::to_string(v), "0x10"});
            EXPECT_EQ(r.code, 2) << l.option << " " << v;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "tarvek-cli frame: " + l.option + " must be " + range + ": " +
                                 std::to_string(v) + "\n");
        }
    }
    // Pairs within the ranges that make no header.
    const std::pair<std::vector<std::string>, std::string> pairs[] = {
        {{"--delimiter", "10"}, "--delimiter must not be 10"},
        {{"--break", "26", "--delimiter", "2"},
         "--break and --delimiter must add up to at most 27 bits and no multiple of 10: 26 + 2"},
        {{"--break", "19", "--delimiter", "1"},
         "--break and --delimiter must add up to at most 27 bits and no multiple of 10: 19 + 1"},
    };
    for (const auto& [lengths, message] : pairs) {
        std::vector<std::string> args{"frame", "--kind", "2"};
        args.insert(args.end(), lengths.begin(), lengths.end());
        args.push_back("0x10");
        const CliResult r = run(args);
        EXPECT_EQ(r.code, 2) << message;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tarvek-cli frame: " + message + "\n");
    }
}

TEST(FrameCommand, BadArgumentsExitTwoWithOneLine) {
    const std::vector<std::vector<std::string>> cases = {
        {"frame"},
        {"frame", "64"},
        {"frame", "0x10", "256"},
        {"frame", "0x10", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
        {"frame", "zz"},
        {"frame", "--kind", "3", "1"},
        {"frame", "--bogus", "1"},
        {"frame", "--wakeup", "1"},
        {"nosuchcommand"},
    };
    for (const auto& args : cases) {
        const CliResult r = run(args);
        EXPECT_EQ(r.code, 2) << args.back();
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(FrameCommand, HelpExplainsWithAnExample) {
    const CliResult r = run({"frame", "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("tarvek-cli frame --enhanced 0x10 1 2"), std::string::npos);
    EXPECT_EQ(run({"--help"}).code, 0);
    EXPECT_EQ(run({}).code, 2);
}

} // namespace
} // namespace tarvek::cli
