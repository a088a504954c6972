// Every command against its own option table: whatever the command, its help shows each of
// its options, and a line the table refuses never gets past the parsing.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace tarvek::cli {
namespace {

using Texts = std::vector<std::string>;

// A command line of one form of a command: "ldf format ...", "monitor ...".
Texts line_of(const Command& command, const CommandForm& form, const Texts& rest) {
    Texts args{std::string(command.name)};
    if (!form.subcommand.empty()) args.emplace_back(form.subcommand);
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

// The option with a value that the table takes.
Texts given(const Option& o) {
    Texts args{std::string(o.name)};
    if (o.kind == OptionKind::number) {
        args.push_back(std::to_string(static_cast<long>(o.min)));
    } else if (o.kind == OptionKind::decimal) {
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", o.min);
        args.emplace_back(text);
    } else if (o.kind != OptionKind::flag) {
        args.emplace_back("x");
    }
    return args;
}

std::string title(const Command& command, const CommandForm& form) {
    return std::string(command.name) + (form.subcommand.empty() ? "" : " ") +
           std::string(form.subcommand);
}

TEST(CommandOptions, EveryCommandHasItsFormsAndShowsEachOptionInItsHelp) {
    for (const Command& command : commands()) {
        ASSERT_FALSE(command.forms.empty()) << command.name;
        const CliResult help = run({std::string(command.name), "--help"});
        EXPECT_EQ(help.code, 0) << command.name;
        EXPECT_EQ(help.out, command.help + "\n") << command.name;
        for (const CommandForm& form : command.forms) {
            for (const Option& o : form.options) {
                std::string head = "\n  " + std::string(o.name);
                if (!o.value.empty()) head += " " + std::string(o.value);
                const std::string first_line(o.help.substr(0, o.help.find('\n')));
                const std::size_t at = help.out.find(head + "  ");
                ASSERT_NE(at, std::string::npos) << title(command, form) << ": " << o.name;
                const std::size_t end = help.out.find('\n', at + 1);
                const std::string line = help.out.substr(at + 1, end - at - 1);
                EXPECT_EQ(line.substr(line.size() - first_line.size()), first_line)
                    << title(command, form) << ": " << line;
            }
        }
    }
}

// The usage lines, the help up to its first blank line, name every option of the command.
TEST(CommandOptions, EveryCommandsUsageLinesNameEachOfItsOptions) {
    const auto names = [](const std::string& usage, std::string_view option) {
        for (std::size_t at = usage.find(option); at != std::string::npos;
             at = usage.find(option, at + 1)) {
            const std::size_t end = at + option.size();
            const bool whole =
                end == usage.size() ||
                !(std::isalnum(static_cast<unsigned char>(usage[end])) || usage[end] == '-');
            if (whole) return true;
        }
        return false;
    };
    for (const Command& command : commands()) {
        const std::string usage = command.help.substr(0, command.help.find("\n\n"));
        ASSERT_EQ(usage.rfind("usage: tarvek-cli " + std::string(command.name), 0), 0u) << usage;
        for (const CommandForm& form : command.forms)
            for (const Option& o : form.options)
                EXPECT_TRUE(names(usage, o.name)) << title(command, form) << ": " << o.name;
    }
}

TEST(CommandOptions, AnOptionTheTableRefusesIsToldAndNothingRuns) {
    for (const Command& command : commands()) {
        const std::string prefix = "tarvek-cli " + std::string(command.name) + ": ";
        for (const CommandForm& form : command.forms) {
            const auto expect_refused = [&](const Texts& rest, const std::string& message) {
                const CliResult r = run(line_of(command, form, rest));
                EXPECT_EQ(r.code, 2) << title(command, form) << ": " << message;
                EXPECT_EQ(r.err, prefix + message + "\n") << title(command, form);
                EXPECT_EQ(r.out, "") << title(command, form);
            };
            expect_refused({"--no-such-option"}, "unknown option --no-such-option");
            for (const Option& o : form.options) {
                if (o.kind != OptionKind::flag)
                    expect_refused({std::string(o.name)}, std::string(o.name) + " needs a value");
                if (o.kind == OptionKind::repeated) continue;
                Texts twice = given(o);
                const Texts again = given(o);
                twice.insert(twice.end(), again.begin(), again.end());
                expect_refused(twice, std::string(o.name) + " given twice");
            }
        }
    }
}

TEST(CommandOptions, EveryBaudRateIsReadByTheSameRule) {
    std::vector<std::string> with_baud;
    for (const Command& command : commands()) {
        for (const CommandForm& form : command.forms) {
            bool has = false;
            for (const Option& o : form.options)
                has = has || o.name == "--baud";
            if (!has) continue;
            with_baud.push_back(title(command, form));
            const std::string prefix = "tarvek-cli " + std::string(command.name) + ": ";
            const std::pair<std::string, std::string> bad[] = {
                {"0", "--baud must be 50..4000000: 0"},
                {"49", "--baud must be 50..4000000: 49"},
                {"4000001", "--baud must be 50..4000000: 4000001"},
                {"abc", "--baud: not a number: abc"},
            };
            for (const auto& [rate, message] : bad) {
                const CliResult r = run(line_of(command, form, {"--baud", rate}));
                EXPECT_EQ(r.code, 2) << title(command, form) << " " << rate;
                EXPECT_EQ(r.err, prefix + message + "\n") << title(command, form);
            }
            // The ends of the range pass the parsing; what fails then is the missing rest.
            for (const char* rate : {"50", "4000000"}) {
                const CliResult r = run(line_of(command, form, {"--baud", rate}));
                EXPECT_EQ(r.err.find("--baud"), std::string::npos)
                    << title(command, form) << ": " << r.err;
            }
        }
    }
    EXPECT_EQ(with_baud,
              (Texts{"send", "decode", "monitor", "diag", "session", "stats", "replay"}));
}

// One fault, one text, whichever command meets it.
TEST(CommandOptions, OneFaultIsToldInOneTextByEveryCommand) {
    const std::pair<Texts, std::string> cases[] = {
        {{"frame", "--sleep", "--wakeup"}, "one of --wakeup, --testframe and --sleep"},
        {{"send", "virtual", "--sleep", "--wakeup"}, "one of --wakeup, --testframe and --sleep"},
        {{"convert", "--from", "xyz", "a", "b"}, "--from: unknown format 'xyz'"},
        {{"replay", "--from", "xyz", "a", "virtual"}, "--from: unknown format 'xyz'"},
        {{"check", "--tolerance-ms", "-1", "--ldf", "a", "b"},
         "--tolerance-ms must be a number from 0 to 10000: -1"},
        {{"check", "--duration", "0", "--ldf", "a", "b"},
         "--duration must be a number from 0.001 to 10000000: 0"},
        {{"replay", "--speed", "200", "a", "virtual"},
         "--speed must be a number from 0.01 to 100: 200"},
        {{"plot", "--from", "soon", "a", "--bus", "-o", "x.svg"},
         "--from must be a number from 0 to 1000000000: soon"},
    };
    for (const auto& [args, message] : cases) {
        const CliResult r = run(args);
        EXPECT_EQ(r.code, 2) << message;
        EXPECT_EQ(r.err, "tarvek-cli " + args[0] + ": " + message + "\n");
    }
}

// A refusal names its command once, in front: "tarvek-cli check: one CAPTURE or DEVICE".
TEST(CommandOptions, ARefusalNamesItsCommandOnce) {
    const std::string capture = TARVEK_SOURCE_DIR "/examples/demo.ldf"; // a regular file
    const Texts many_devices(256, "virtual");
    Texts session_line{"session"};
    session_line.insert(session_line.end(), many_devices.begin(), many_devices.end());
    const std::pair<Texts, std::string> cases[] = {
        {{"check", "a", "b"}, "one CAPTURE or DEVICE"},
        {{"check", "virtual"}, "--ldf FILE.ldf is needed"},
        {{"check", "--ldf", "x.ldf", "--duration", "1", capture},
         "--duration is for a live DEVICE"},
        {{"check", "--ldf", "x.ldf", "--port", "1", "virtual"}, "--port is for a CAPTURE"},
        {{"send", "virtual", "--sleep", "0x10"}, "only DEVICE with a fixed frame"},
        {{"send", "virtual"}, "DEVICE and ID (use --data for the data bytes)"},
        {{"session"}, "one DEVICE or more"},
        {session_line, "at most 255 DEVICEs"},
    };
    for (const auto& [args, message] : cases) {
        const CliResult r = run(args);
        EXPECT_EQ(r.code, 2) << message;
        EXPECT_EQ(r.err, "tarvek-cli " + args[0] + ": " + message + "\n");
    }
    // Whatever a command says when it is given nothing, it says its name once.
    for (const Command& command : commands()) {
        const std::string name(command.name);
        const CliResult r = run({name});
        EXPECT_EQ(r.err.find(name + ": " + name + ":"), std::string::npos) << r.err;
    }
}

} // namespace
} // namespace tarvek::cli
