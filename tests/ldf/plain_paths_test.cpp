// The short paths for plain statements must give exactly what the general path gives: the
// same model and the same records, on real files and on texts built to sit at the edge of
// what counts as plain.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ldf_test_util.h"

namespace tarvek::ldf {
namespace {

template <typename T> std::string joined(const std::vector<T>& items) {
    std::ostringstream out;
    for (const auto& item : items)
        out << item << '|';
    return out.str();
}

void layout_text(std::ostream& out, const SignalLayout& layout) {
    out << " names " << joined(layout.signal_names) << " offsets " << joined(layout.signal_offsets)
        << " lines " << joined(layout.signal_lines) << '\n';
}

// Everything the readers of statements fill, one line an object.
std::string model_text(const LDF& file) {
    std::ostringstream out;
    for (const auto& e : file.errors)
        out << "record " << e->line << ' ' << e->message() << ' ' << severity_name(e->severity)
            << '\n';
    for (const auto& s : file.signals)
        out << "signal " << s->name << ' ' << s->size << " init " << joined(s->init_values)
            << " pub " << s->publisher << " subs " << joined(s->subscribers) << " tokens "
            << s->token_count << " line " << s->line << " array " << s->is_array << '\n';
    for (const auto& f : file.frames) {
        out << "frame " << f->name << ' ' << f->id << ' ' << f->publisher << ' ' << f->length
            << " tokens " << f->token_count << " line " << f->line;
        layout_text(out, *f);
    }
    for (const auto& g : file.signal_groups) {
        out << "group " << g->name << ' ' << g->size << " tokens " << g->token_count << " line "
            << g->line;
        layout_text(out, *g);
    }
    out << "request";
    layout_text(out, *file.master_request);
    out << "response";
    layout_text(out, *file.slave_response);
    for (const auto& t : file.schedules) {
        out << "table " << t->name << " line " << t->line << '\n';
        for (const auto& e : t->entries) {
            out << "  entry " << e->kind << " delay " << e->delay << " line " << e->line << " args "
                << joined(e->command->args);
            visit(*e->command, [&](const auto& c) {
                if constexpr (requires { c.frame; }) out << " frame " << c.frame;
                if constexpr (requires { c.node; }) out << " node " << c.node;
            });
            out << '\n';
        }
    }
    for (const auto& e : file.encodings) {
        out << "encoding " << e->name << " line " << e->line << " bcd " << e->bcd_count << " ascii "
            << e->ascii_count << '\n';
        for (const auto& v : e->logical_values)
            out << "  logical " << v.value << ' ' << v.text << '\n';
        for (const auto& r : e->physical_ranges)
            out << "  physical " << r.min << ' ' << r.max << ' ' << r.exact_scale << ' '
                << r.exact_offset << ' ' << r.text << '\n';
    }
    return out.str();
}

void expect_same_both_ways(const std::string& text, const std::string& what) {
    for (const bool strict : {false, true}) {
        const auto general = LDF::from_text(text, "x.ldf", strict, false);
        const auto plain = LDF::from_text(text, "x.ldf", strict, true);
        EXPECT_EQ(model_text(*plain), model_text(*general)) << what << (strict ? " (strict)" : "");
    }
}

std::filesystem::path corpus_dir() {
    if (const char* env = std::getenv("TARVEK_LDF_CORPUS"); env != nullptr && *env != '\0')
        return env;
    return std::filesystem::path(TARVEK_SOURCE_DIR) / ".." / "shared" / "ldf-corpus";
}

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PlainPaths, RealFilesReadTheSame) {
    std::vector<std::filesystem::path> files;
    for (const auto& dir : {corpus_dir(), std::filesystem::path(TARVEK_TEST_DATA) / "ldf"})
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".ldf") files.push_back(entry.path());
    ASSERT_GT(files.size(), 3u);
    for (const auto& path : files)
        expect_same_both_ways(contents(path), path.filename().string());
}

// Statements on either side of the edge: each line of a table is put into a small file.
TEST(PlainPaths, StatementsAtTheEdgeReadTheSame) {
    const std::string head = "LIN_description_file;\nLIN_protocol_version = \"2.1\";\n"
                             "LIN_language_version = \"2.1\";\nLIN_speed = 19.2 kbps;\n"
                             "Nodes { Master : M, 5 ms, 0.1 ms; Slaves : S1, S2; }\n";
    const std::vector<std::string> signals = {
        "a : 4, 0, M, S1;",
        "a : 4, 0, M, S1, S2 ;",
        "a : 4 , 0 , M ;",
        "a : 4, 0, M, S1; a : 8, 1, S1, M;", // doubled
        "a : 4, 0, M;\tb : 2,1,S1,M,S2;",
        "a : 4, 0;",   // too few
        "a : 4, , M;", // missing item
        "a : 4, 0, M, S 1;",
        "a : 4, 0, M, S1",    // no end
        "a : 4, 0, M, S1\n;", // the ';' on the next line
        "a : 4, 0, M,\n S1;",
        "a : 4, 0, M, /* c */ S1;",
        "a : 4, 0, M, S1; // c",
        "a : 16, {1, 2}, M, S1;",
        "a : 4, \"0\", M, S1;",
        "a : 4, 0, M, S1+;",
        "a : 4, 0x1, M, Nobody;",
        "a : 40, 0, M, S1;",
        "a : 4, 0, M, S1, S2, S1, S2, S1, S2, S1, S2, S1, S2, S1, S2, S1, S2, S1, S2;",
        "a\t:\t4,\t0,\tM,\tS1\t;",
        "a : 4, 0, M, S1;\r\nb : 4, 0, M, S1;\r",
    };
    for (const std::string& s : signals)
        expect_same_both_ways(head + "Signals {\n " + s + "\n}\n", s);

    const std::string declared = "Signals { a : 4, 0, M, S1; b : 4, 0, M, S1; }\n";
    const std::vector<std::string> lists = {
        "a, 0; b, 4;", "a , 0 ; b,4;",   "a, 0; a, 4;",   "a, 0;b, 4 ;",         "a, 0 b, 4;",
        "a, ; b, 4;",  "a 0; b, 4;",     "a, 0\n; b, 4;", "a, 0; /* c */ b, 4;", "a, 0x4; b, 70;",
        "a, 0; c, 8;", "a, 0, 1; b, 4;", "a, 0; b, 4",
    };
    for (const std::string& l : lists) {
        expect_same_both_ways(head + declared + "Frames { F : 1, M, 2 { " + l + " } }\n", l);
        expect_same_both_ways(head + declared + "Signal_groups { G : 16 { " + l + " } }\n", l);
    }

    const std::string frames =
        declared + "Frames { F : 1, M, 1 { a, 0; } Fdelay : 2, M, 1 { b, 0; } }\n";
    const std::vector<std::string> entries = {
        "F delay 10 ms;",
        "F delay 10 ms ;",
        "F  delay\t10\tms;",
        "F delay 0 ms;",
        "F delay 70000 ms;",
        "F delay 10.5 ms;",
        "F delay 10 s;",
        "F delay 10;",
        "F delay ms;",
        "F delay10 ms;",
        "F delay 10ms;",
        "Fdelay delay 5 ms;",
        "MasterReq delay 5 ms;",
        "MasterReqX delay 5 ms;",
        "F delay 10 ms; F delay 20 ms;",
        "F delay 1 0 ms;",
        "F /* c */ delay 10 ms;",
        "F delay 10 ms",
        "F\ndelay 10 ms;",
        "F delay 10 ms\n;",
        "F delay 0x10 ms;",
        "Nope delay 10 ms;",
        "F delay 10 ms; ;",
    };
    for (const std::string& e : entries)
        expect_same_both_ways(head + frames + "Schedule_tables { T { " + e + " } }\n", e);
}

} // namespace
} // namespace tarvek::ldf
