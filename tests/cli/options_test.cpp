#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/options.h"

namespace tarvek::cli {
namespace {

using Texts = std::vector<std::string>;

constexpr Option table[] = {
    flag_option("--loud", "say more"),
    number_option("--count", "N", 1, 10, "how many"),
    decimal_option("--speed", "X", 0.5, 2, "how fast"),
    text_option("-o", "OUT", "where to"),
    repeated_option("--tag", "NAME", "a tag;\nrepeatable"),
};

std::string usage_error(const Texts& args) {
    try {
        parse_options(table, args);
    } catch (const UsageError& e) {
        return e.message;
    }
    return "(no error)";
}

TEST(Options, EveryKindIsReadInEitherSpellingAndTheRestStaysInOrder) {
    const ParsedOptions p = parse_options(table, {"a", "--loud", "--count", "0x3", "--speed=1.5",
                                                  "-o", "x", "b", "--tag", "t1", "--tag=t2=3"});
    EXPECT_TRUE(p.flag("--loud"));
    EXPECT_EQ(p.number("--count"), 3);
    EXPECT_EQ(p.decimal("--speed"), 1.5);
    EXPECT_EQ(p.text("-o"), "x");
    EXPECT_EQ(p.values("--tag"), (Texts{"t1", "t2=3"}));
    EXPECT_EQ(p.positional(), (Texts{"a", "b"}));

    const ParsedOptions none = parse_options(table, {});
    EXPECT_FALSE(none.flag("--loud"));
    EXPECT_EQ(none.number("--count"), std::nullopt);
    EXPECT_EQ(none.decimal("--speed"), std::nullopt);
    EXPECT_EQ(none.text("-o"), std::nullopt);
    EXPECT_TRUE(none.values("--tag").empty());
}

TEST(Options, WhatIsNoOptionStaysAnArgument) {
    const struct {
        Texts args;
        Texts positional;
        std::optional<std::string> out;
    } cases[] = {
        // Standard input and a negative number are arguments.
        {{"-", "-5"}, {"-", "-5"}, std::nullopt},
        // After "--" everything is an argument, however it looks.
        {{"x", "--", "--loud", "-o", "--"}, {"x", "--loud", "-o", "--"}, std::nullopt},
        // A value is the next argument, whatever it looks like.
        {{"-o", "--loud"}, {}, "--loud"},
        {{"-o", "--"}, {}, "--"},
        {{"-o="}, {}, ""},
    };
    for (const auto& c : cases) {
        const ParsedOptions p = parse_options(table, c.args);
        EXPECT_EQ(p.positional(), c.positional) << c.args[0];
        EXPECT_EQ(p.text("-o"), c.out) << c.args[0];
        EXPECT_FALSE(p.flag("--loud")) << c.args[0];
    }
}

TEST(Options, TheFirstFaultInTheLineIsTold) {
    const std::pair<Texts, std::string> cases[] = {
        {{"--fast"}, "unknown option --fast"},
        {{"--fast=1"}, "unknown option --fast=1"},
        {{"--coun", "1"}, "unknown option --coun"},
        {{"-x"}, "unknown option -x"},
        {{"--loud=yes"}, "--loud takes no value"},
        {{"--count"}, "--count needs a value"},
        {{"a", "-o"}, "-o needs a value"},
        {{"--count", "0"}, "--count must be 1..10: 0"},
        {{"--count=11"}, "--count must be 1..10: 11"},
        {{"--count", "ten"}, "--count: not a number: ten"},
        {{"--count="}, "--count: empty number"},
        {{"--speed", "0.49"}, "--speed must be a number from 0.5 to 2: 0.49"},
        {{"--speed", "nan"}, "--speed must be a number from 0.5 to 2: nan"},
        {{"--speed", "1x"}, "--speed must be a number from 0.5 to 2: 1x"},
        {{"--speed="}, "--speed must be a number from 0.5 to 2: "},
        {{"-o", "a", "-o=b"}, "-o given twice"},
        {{"--loud", "x", "--loud"}, "--loud given twice"},
        {{"--count", "1", "--count", "x"}, "--count given twice"},
        {{"--fast", "--count"}, "unknown option --fast"},
        {{"--count", "0", "--fast"}, "--count must be 1..10: 0"},
    };
    for (const auto& [args, message] : cases)
        EXPECT_EQ(usage_error(args), message) << args[0];
}

TEST(Options, AskingForAnOptionTheTableLacksIsAFaultOfTheCode) {
    const ParsedOptions p = parse_options(table, {"--loud"});
    EXPECT_THROW(p.flag("--quiet"), std::logic_error);
    EXPECT_THROW(p.text("--count"), std::logic_error);
    EXPECT_THROW(p.number("--speed"), std::logic_error);
    EXPECT_THROW(p.values("-o"), std::logic_error);
    EXPECT_THROW(p.baud(), std::logic_error);
}

TEST(Options, TheHelpPutsEveryOptionTextInOneColumn) {
    EXPECT_EQ(help_text("usage: x [OPTIONS]", {table}, "examples:\n  x --loud"),
              "usage: x [OPTIONS]\n"
              "\n"
              "  --loud          say more\n"
              "  --count N       how many\n"
              "  --speed X       how fast\n"
              "  -o OUT          where to\n"
              "  --tag NAME      a tag;\n"
              "                  repeatable\n"
              "\n"
              "examples:\n"
              "  x --loud");
    // Several tables share the column of their longest option; no end, no blank line after.
    constexpr Option longer[] = {text_option("--description-file", "FILE", "the file")};
    EXPECT_EQ(help_text("usage: y", {longer, std::span(table, 1)}, ""),
              "usage: y\n"
              "\n"
              "  --description-file FILE  the file\n"
              "  --loud                   say more");
}

} // namespace
} // namespace tarvek::cli
