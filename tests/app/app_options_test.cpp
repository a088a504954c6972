#include <gtest/gtest.h>

#include "app/app_options.h"

namespace tarvek {
namespace {

TEST(AppOptions, CommandLines) {
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> profile;
        bool demo;
        bool error;
    } cases[] = {
        {{}, std::nullopt, false, false},
        {{"--profile", "/tmp/a.ini"}, "/tmp/a.ini", false, false},
        {{"--profile=/tmp/b.ini"}, "/tmp/b.ini", false, false},
        {{"--demo"}, std::nullopt, true, false},
        {{"--profile"}, std::nullopt, false, true},
        {{"--profile="}, std::nullopt, false, true},
        {{"--demo", "--profile", "x.ini"}, "x.ini", true, true},
        {{"--frobnicate"}, std::nullopt, false, true},
        {{"--ldf"}, std::nullopt, false, true},
        {{"--ldf="}, std::nullopt, false, true},
        {{"--capture"}, std::nullopt, false, true},
        {{"--capture="}, std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        const AppOptions o = parse_app_options(c.args);
        const std::string line = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(o.profile, c.profile) << line;
        EXPECT_EQ(o.demo, c.demo) << line;
        EXPECT_EQ(!o.error.empty(), c.error) << line << ": " << o.error;
    }
}

TEST(AppOptions, DescriptionFileForTheMonitor) {
    EXPECT_EQ(parse_app_options({"--ldf", "a.ldf"}).ldf, "a.ldf");
    const AppOptions both = parse_app_options({"--demo", "--ldf=examples/demo.ldf"});
    EXPECT_TRUE(both.error.empty()) << both.error;
    EXPECT_TRUE(both.demo);
    EXPECT_EQ(both.ldf, "examples/demo.ldf");
    EXPECT_FALSE(parse_app_options({}).ldf);
}

TEST(AppOptions, CaptureToOpenOffline) {
    const AppOptions both = parse_app_options({"--ldf", "a.ldf", "--capture=b.pcapng"});
    EXPECT_TRUE(both.error.empty()) << both.error;
    EXPECT_EQ(both.ldf, "a.ldf");
    EXPECT_EQ(both.capture, "b.pcapng");
    EXPECT_EQ(parse_app_options({"--capture", "c.csv"}).capture, "c.csv");
    EXPECT_FALSE(parse_app_options({"--capture", "c.csv"}).ldf);
}

} // namespace
} // namespace tarvek
