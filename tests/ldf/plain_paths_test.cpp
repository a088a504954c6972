// The short paths for plain statements must give exactly what the general path gives: the
// same model and the same records, on real files and on texts built to sit at the edge of
// what counts as plain.
#include <gtest/gtest.h>

#include <filesystem>

#include "ldf_corpus.h"
#include "ldf_test_util.h"
#include "model_text.h"

namespace tarvek::ldf {
namespace {

// The text is read four times: for each strictness once by the general path and once with the
// short paths switched on by the last argument. Two models count as equal when model_text writes
// the same text for both, so a difference it does not write goes unseen. EXPECT_EQ lets the other
// strictness run after a failure, and what names the input in the report.
void expect_same_both_ways(const std::string& text, const std::string& what) {
    for (const bool strict : {false, true}) {
        const auto general = LDF::from_text(text, "x.ldf", strict, false);
        const auto plain = LDF::from_text(text, "x.ldf", strict, true);
        EXPECT_EQ(test::model_text(*plain), test::model_text(*general))
            << what << (strict ? " (strict)" : "");
    }
}

TEST(PlainPaths, TestFilesReadTheSame) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(TARVEK_TEST_DATA) / "ldf"))
        if (entry.path().extension() == ".ldf") files.push_back(entry.path());
    files.push_back(std::filesystem::path(TARVEK_SOURCE_DIR) / "examples" / "demo.ldf");
    // With a wrong or nearly empty directory the loop below would pass without having compared
    // much, so the test stops here unless it has at least four files, demo.ldf counted in.
    ASSERT_GT(files.size(), 3u);
    for (const auto& path : files)
        expect_same_both_ways(test::file_text(path), path.filename().string());
}

TEST(PlainPaths, RealFilesReadTheSame) {
    TARVEK_REQUIRE_CORPUS();
    for (const auto& path : tarvek::test::corpus_files())
        expect_same_both_ways(test::file_text(path), path.filename().string());
}

// Statements on either side of the edge: each line of a table is put into a small file.
TEST(PlainPaths, StatementsAtTheEdgeReadTheSame) {
    // Master M and slaves S1 and S2 are the declared names, so Nobody in the table below is an
    // unknown subscriber.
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
    // The statement stands between line breaks, so one without ';' runs on into the closing '}'
    // and a trailing // comment cannot hide that bracket.
    for (const std::string& s : signals)
        expect_same_both_ways(head + "Signals {\n " + s + "\n}\n", s);

    const std::string declared = "Signals { a : 4, 0, M, S1; b : 4, 0, M, S1; }\n";
    const std::vector<std::string> lists = {
        "a, 0; b, 4;", "a , 0 ; b,4;",   "a, 0; a, 4;",   "a, 0;b, 4 ;",         "a, 0 b, 4;",
        "a, ; b, 4;",  "a 0; b, 4;",     "a, 0\n; b, 4;", "a, 0; /* c */ b, 4;", "a, 0x4; b, 70;",
        "a, 0; c, 8;", "a, 0, 1; b, 4;", "a, 0; b, 4",
    };
    // The same lists go into a frame and into a signal group, as both hold pairs of signal and
    // offset. Signals a and b are declared, c is not, and offset 70 lies outside both the 2 bytes
    // of the frame and the 16 bits of the group.
    for (const std::string& l : lists) {
        expect_same_both_ways(head + declared + "Frames { F : 1, M, 2 { " + l + " } }\n", l);
        expect_same_both_ways(head + declared + "Signal_groups { G : 16 { " + l + " } }\n", l);
    }

    // Fdelay ends in the keyword itself, so its entry could be mistaken for frame F with a delay
    // if the name were cut at the wrong place.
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
