#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <unistd.h>

#include "../ldf/ldf_test_util.h"
#include "cli_harness.h"
#include "ldf_corpus.h"

namespace tarvek::cli {
namespace {

namespace fs = std::filesystem;

std::string data(const std::string& name) {
    return std::string(TARVEK_TEST_DATA) + "/ldf/" + name;
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A private folder, removed with the object.
struct Scratch {
    Scratch() {
        dir = fs::temp_directory_path() /
              ("tarvek-cli-ldfw-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string file(const std::string& name, const std::string& text) const {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
    static inline int counter = 0;
};

// The dump without its records, whose lines follow the layout.
std::string model_dump(const std::string& path) {
    const CliResult r = run({"ldf", "dump", path});
    EXPECT_EQ(r.code, 0) << path << r.out;
    return r.out.substr(0, r.out.find("\"errors\""));
}

TEST(LdfFormatCommand, EveryCorpusFileAndTheDemoDumpTheSameOnceFormatted) {
    TARVEK_REQUIRE_CORPUS();
    std::vector<fs::path> files = {fs::path(TARVEK_SOURCE_DIR) / "examples" / "demo.ldf"};
    for (const fs::path& path : tarvek::test::corpus_files())
        files.push_back(path);
    Scratch scratch;
    std::size_t formatted = 0;
    for (const fs::path& file : files) {
        if (file.extension() != ".ldf") continue;
        if (run({"ldf", "check", file.string()}).code != 0) continue;
        const std::string once = scratch.path("once.ldf");
        const CliResult r = run({"ldf", "format", file.string(), "-o", once});
        ASSERT_EQ(r.code, 0) << file << r.err;
        EXPECT_EQ(model_dump(file.string()), model_dump(once)) << file;
        const CliResult twice = run({"ldf", "format", once});
        EXPECT_EQ(twice.out, slurp(once)) << file;
        const CliResult diff = run({"ldf", "diff", file.string(), once});
        EXPECT_EQ(diff.code, 0) << file << diff.out;
        EXPECT_EQ(diff.out, "");
        ++formatted;
    }
    EXPECT_GT(formatted, 20u);
}

TEST(LdfFormatCommand, WritesToStandardOutputOrWholeToTheFileNamed) {
    Scratch scratch;
    const CliResult out = run({"ldf", "format", data("door.ldf")});
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(out.err, "");
    // The opening comment stays on top.
    EXPECT_TRUE(out.out.starts_with("/* Tarvek LDF")) << out.out;
    EXPECT_NE(out.out.find("*/\n\nLIN_description_file;\n"), std::string::npos) << out.out;

    const std::string target = scratch.file("door-clean.ldf", "an older text");
    const CliResult to_file = run({"ldf", "format", data("door.ldf"), "-o", target});
    EXPECT_EQ(to_file.code, 0) << to_file.err;
    EXPECT_EQ(to_file.out, "");
    EXPECT_EQ(slurp(target), out.out);
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.dir), fs::directory_iterator()), 1);
}

TEST(LdfFormatCommand, AFileWithErrorsIsRefusedWithThemAndNothingIsWritten) {
    Scratch scratch;
    const std::string path = data("errors.ldf");
    const std::string target = scratch.path("out.ldf");
    const CliResult r = run({"ldf", "format", path, "-o", target});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    // The errors as check gives them, hints left out.
    std::string expected;
    for (const std::string& line : lines(run({"ldf", "check", path}).out))
        if (line.find(": error: ") != std::string::npos) expected += line + "\n";
    EXPECT_EQ(r.err, expected);
    EXPECT_NE(r.err.find(path + ":7: error: Expression 'ms' not found\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(run({"ldf", "format", path}).out, "");
}

TEST(LdfFormatCommand, RefusesTheInputAsOutputAndWhatCannotBeReadOrWritten) {
    Scratch scratch;
    const std::string input = scratch.file("in.ldf", slurp(data("door.ldf")));
    const std::string before = slurp(input);
    for (const std::string& same : {input, (scratch.dir / "." / "in.ldf").string()}) {
        const CliResult r = run({"ldf", "format", input, "-o", same});
        EXPECT_EQ(r.code, 2) << same;
        EXPECT_NE(r.err.find("names the input"), std::string::npos) << r.err;
    }
    EXPECT_EQ(slurp(input), before);

    const CliResult missing = run({"ldf", "format", scratch.path("missing.ldf")});
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;

    const CliResult unwritable =
        run({"ldf", "format", input, "-o", scratch.path("no/such/folder.ldf")});
    EXPECT_EQ(unwritable.code, 2);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;

    for (const std::vector<std::string>& args : {std::vector<std::string>{"ldf", "format"},
                                                 {"ldf", "format", "a.ldf", "b.ldf"},
                                                 {"ldf", "format", input, "-o"},
                                                 {"ldf", "diff", input},
                                                 {"ldf", "diff", input, input, input},
                                                 {"ldf", "diff", "--bogus", input, input}}) {
        const CliResult r = run(args);
        EXPECT_EQ(r.code, 2) << args.size();
        EXPECT_EQ(r.out, "");
    }
}

TEST(LdfDiffCommand, ExitCodesLinesAndJson) {
    Scratch scratch;
    const std::string a = scratch.file("a.ldf", slurp(data("door.ldf")));
    std::string text = slurp(a);
    const std::regex speed("LIN_speed *= *[0-9.]+ *kbps *;");
    ASSERT_TRUE(std::regex_search(text, speed)) << text;
    const std::string b =
        scratch.file("b.ldf", std::regex_replace(text, speed, "LIN_speed = 9.6 kbps;"));

    const CliResult same = run({"ldf", "diff", a, a});
    EXPECT_EQ(same.code, 0);
    EXPECT_EQ(same.out, "");

    const CliResult differ = run({"ldf", "diff", a, b});
    EXPECT_EQ(differ.code, 1);
    ASSERT_EQ(lines(differ.out).size(), 1u) << differ.out;
    EXPECT_TRUE(differ.out.starts_with("header: changed LIN_speed: ")) << differ.out;
    EXPECT_TRUE(differ.out.ends_with(" -> 9.6 kbps\n")) << differ.out;

    const CliResult json = run({"ldf", "diff", "--json", a, b});
    EXPECT_EQ(json.code, 1);
    ASSERT_EQ(lines(json.out).size(), 1u);
    EXPECT_EQ(field(json.out, "section"), "\"header\"");
    EXPECT_EQ(field(json.out, "change"), "\"changed\"");
    EXPECT_EQ(field(json.out, "name"), "\"LIN_speed\"");
    EXPECT_EQ(field(json.out, "new"), "\"9.6 kbps\"");

    const CliResult missing = run({"ldf", "diff", a, scratch.path("missing.ldf")});
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("missing.ldf"), std::string::npos);

    const CliResult help = run({"ldf", "--help"});
    for (const char* part : {"ldf format FILE [-o OUT]", "ldf diff A B [--json]",
                             "SECTION: changed NAME: FIELD OLD -> NEW", "\"section\":"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
}

TEST(LdfDiffCommand, AddedAndRemovedItemsInJson) {
    Scratch scratch;
    const std::string head = "LIN_description_file;\nLIN_speed = 19.2 kbps;\n"
                             "Nodes { Master : M, 5 ms, 0.1 ms ; Slaves : A ; }\n";
    const std::string a = scratch.file("a.ldf", head + "Signals { s1 : 8, 0, M ; }\n");
    const std::string b = scratch.file("b.ldf", head + "Signals { s2 : 4, 1, A, M ; }\n");
    const CliResult r = run({"ldf", "diff", "--json", a, b});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "{\"section\":\"Signals\",\"change\":\"removed\",\"name\":\"s1\",\"old\":"
                     "\"width 8, init_value 0, publisher M\",\"new\":null}\n"
                     "{\"section\":\"Signals\",\"change\":\"added\",\"name\":\"s2\",\"old\":null,"
                     "\"new\":\"width 4, init_value 1, publisher A, subscribers M\"}\n");
    const CliResult text = run({"ldf", "diff", a, b});
    EXPECT_EQ(text.out, "Signals: removed s1 (width 8, init_value 0, publisher M)\n"
                        "Signals: added s2 (width 4, init_value 1, publisher A, subscribers M)\n");
}

} // namespace
} // namespace tarvek::cli
