#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include "ldf/ldf_diff.h"
#include "ldf/ldf_writer.h"
#include "ldf_corpus.h"
#include "ldf_test_util.h"
#include "model_facts.h"

namespace tarvek::ldf {
namespace {

namespace fs = std::filesystem;
using test::file_text;
using test::model_facts;
using test::more_facts;

// Formats `text` and checks the round trip: the same model, no new record, the same bytes
// when formatted again. Returns the formatted text.
std::string expect_round_trip(const std::string& text, const std::string& name) {
    const auto original = LDF::from_text(text, name);
    EXPECT_EQ(original->error_count(), 0u) << name;
    const std::string once = write_ldf(*original);
    const auto again = LDF::from_text(once, name);
    EXPECT_EQ(model_facts(*original), model_facts(*again)) << name << "\n" << once;
    EXPECT_EQ(more_facts(*original), more_facts(*again)) << name;
    EXPECT_EQ(again->error_count(), 0u) << name << "\n" << once;
    // A hint of the formatted text is one the file had: a value it left to the standard may
    // now be written out, which takes the hint away.
    std::vector<std::string> hints;
    for (const auto& e : original->errors)
        hints.emplace_back(e->message());
    for (const auto& e : again->errors)
        EXPECT_NE(std::find(hints.begin(), hints.end(), e->message()), hints.end())
            << name << ": " << e->message();
    EXPECT_TRUE(diff_ldf(*original, *again).empty()) << name;
    EXPECT_EQ(write_ldf(*again), once) << name;
    return once;
}

TEST(LdfWriter, EveryCorpusFileAndTheDemoComeBackTheSame) {
    TARVEK_REQUIRE_CORPUS();
    std::vector<fs::path> files = {fs::path(TARVEK_SOURCE_DIR) / "examples" / "demo.ldf"};
    for (const fs::path& path : tarvek::test::corpus_files())
        files.push_back(path);
    ASSERT_GT(files.size(), 20u) << tarvek::test::no_corpus_text();
    std::size_t checked = 0;
    for (const fs::path& path : files) {
        const std::string text = file_text(path);
        if (LDF::from_text(text)->error_count() > 0) continue;
        expect_round_trip(text, path.filename().string());
        ++checked;
    }
    // Two corpus files have real errors; every other one takes part.
    EXPECT_EQ(checked, files.size() - 2);
}

// Forms the corpus has few of, and values at the edges of what the reader keeps.
TEST(LdfWriter, RareFormsComeBackTheSame) {
    const std::string text = R"(LIN_description_file;
LIN_protocol_version = "2.1";
LIN_language_version = "2.1";
LIN_speed = 10.417 kbps;
Nodes { Master : M, 5 ms, 0.25 ms ; Slaves : A, B ; }
composite { configuration C1 { A : L1, L2 ; } configuration C2 { B : L3 ; } }
Signals {
  s1 : 24, { 1, 0x20, 255 }, M, A, B ;
  s2 : 16, 70000, A ;
  s3 : 8, 3, B, M ;
}
Frames { F1 : 0x10, M, 8 { s1, 8 ; s3, 0 ; s2, 32 ; } F2 : 17, A, 2 { } }
Event_triggered_frames { E1 : T1, 0x3A, F1, F2 ; }
Sporadic_frames { S1 : F2, F1 ; }
Diagnostic_addresses { A : 0x0A ; }
Diagnostic_frames { MasterReq : 0x3C { r0, 0 ; r1, 8 ; s3, 16 ; } SlaveResp : 0x3D { q0, 0 ; } }
Signal_groups { G1 : 16 { s3, 0 ; s2, 8 ; } }
Node_attributes {
  A { LIN_protocol = "2.1"; configured_NAD = 10; product_id = 0x8000, 0x10, 3;
      P2_min = 12.6 ms; N_As_timeout = 900 ms;
      configurable_frames { F1 = 0x11; F2; } }
  B { LIN_protocol = 1.3; configured_NAD = 0x0B; product_id = 1, 2; }
}
Schedule_tables {
  T1 { F1 delay 10.4 ms; AssignNAD { 0x7F, 0x1E, 1, 0x0A } delay 0x10 ms;
       FreeFormat { 0x3C, 1, 2, 3, 4, 5, 6, 0xFF } delay 20 ms;
       UnassignFrameId { A, F1 } delay 5 ms; AssignFrameIdRange { A, 1, 0x11, 0x12, 0x13, 0x14 } delay 5 ms; }
  Empty { }
}
Signal_encoding_types {
  Enc { physical_value, -10, 0.0, 0.2, -50, "deg C" ; logical_value, 5 ;
        logical_value, -20, "a;b" ; physical_value, 1, 2, 1e-3, 0 ; bcd_value ; ascii_value ; }
}
Signal_representation { Enc : s2, s3 ; }
)";
    const std::string once = expect_round_trip(text, "rare.ldf");
    // The layout: two spaces a level, one statement a line.
    EXPECT_NE(once.find("\nFrames {\n  F1: 0x10, M, 8 {\n    s3, 0;\n    s1, 8;\n"),
              std::string::npos)
        << once;
    EXPECT_NE(once.find("\n    FreeFormat {0x3C, 1, 2, 3, 4, 5, 6, 0xFF} delay 20 ms;\n"),
              std::string::npos)
        << once;
    // The signals of the diagnostic frames are declared, those of Signals not twice.
    EXPECT_NE(once.find("\nDiagnostic_signals {\n  r0: 8, 0;\n  r1: 8, 0;\n  q0: 8, 0;\n}\n"),
              std::string::npos)
        << once;
}

TEST(LdfWriter, SectionsFollowTheOrderOfTheLanguageVersion) {
    const std::string body = "Signal_encoding_types { E { logical_value, 0, \"x\" ; } }\n"
                             "Schedule_tables { T { F delay 10 ms ; } }\n"
                             "Frames { F : 1, M, 1 { s, 0 ; } }\n"
                             "Signal_groups { G : 8 { s, 0 ; } }\n"
                             "Signals { s : 8, 0, M ; }\n"
                             "Nodes { Master : M, 5 ms, 0.1 ms ; Slaves : A ; }\n";
    const auto order = [&](const std::string& version) {
        const std::string text =
            "LIN_description_file;\nLIN_language_version = \"" + version + "\";\n" + body;
        const std::string out = write_ldf(*LDF::from_text(text));
        std::vector<std::pair<std::size_t, std::string>> found;
        for (const char* s : {"Nodes", "Signals", "Signal_groups", "Frames", "Schedule_tables",
                              "Signal_encoding_types"})
            found.emplace_back(out.find("\n" + std::string(s) + " {"), s);
        std::sort(found.begin(), found.end());
        std::string names;
        for (const auto& [at, name] : found)
            names += name + " ";
        return names;
    };
    EXPECT_EQ(order("2.0"), "Nodes Signals Signal_groups Frames Schedule_tables "
                            "Signal_encoding_types ");
    EXPECT_EQ(order("2.1"), "Nodes Signals Frames Schedule_tables Signal_groups "
                            "Signal_encoding_types ");
}

struct CommentCase {
    std::string body;     // behind the header
    std::string expected; // what the formatted text holds, in one piece
};

TEST(LdfWriter, CommentsStandInFrontOfTheirStatement) {
    const std::string head = "LIN_description_file;\nLIN_language_version = \"2.1\";\n";
    const std::vector<CommentCase> cases = {
        // The comment in front of a section keyword stays in front of the section.
        {"// the nodes\nNodes { Master : M, 5 ms, 0.1 ms ; Slaves : A ; }\n",
         "\n// the nodes\nNodes {\n  Master: M, 5 ms, 0.1 ms;\n"},
        // In front of a statement inside a section, indented as the statement.
        {"Nodes { Master : M, 5 ms, 0.1 ms ; Slaves : A ; }\n"
         "Signals {\n s1 : 8, 0, M ;\n   /* second */\n s2 : 8, 0, M ; }\n",
         "  s1: 8, 0, M;\n  /* second */\n  s2: 8, 0, M;\n"},
        // Behind a statement on its line: it belongs to the statement after it.
        {"Nodes { Master : M, 5 ms, 0.1 ms ; Slaves : A ; }\n"
         "Signals { s1 : 8, 0, M ; // trailing\n s2 : 8, 0, M ; }\n",
         "  s1: 8, 0, M;\n  // trailing\n  s2: 8, 0, M;\n"},
        // Inside a frame, in front of one of its signals.
        {"Nodes { Master : M, 5 ms, 0.1 ms ; Slaves : A ; }\n"
         "Signals { s1 : 8, 0, M ; s2 : 8, 0, M ; }\n"
         "Frames { F : 1, M, 2 {\n s1, 0 ;\n // high byte\n s2, 8 ; } }\n",
         "    s1, 0;\n    // high byte\n    s2, 8;\n"},
        // At the end of a table, after its last slot: before the table's brace.
        {"Nodes { Master : M, 5 ms, 0.1 ms ; Slaves : A ; }\n"
         "Signals { s1 : 8, 0, M ; }\nFrames { F : 1, M, 1 { s1, 0 ; } }\n"
         "Schedule_tables { T {\n F delay 10 ms ;\n // last\n }\n U { F delay 5 ms ; } }\n",
         "  T {\n    F delay 10 ms;\n    // last\n  }\n  U {\n"},
        // Inside a top-level statement: in front of it.
        {"LIN_speed = /* slow */ 9.6 kbps;\nNodes /* the nodes */ { Master : M, 5 ms, 0.1 ms ; "
         "Slaves : A ; }\n",
         "/* slow */\nLIN_speed = 9.6 kbps;\n\n/* the nodes */\nNodes {\n"},
        // In front of a node attribute, which the model keeps no line of: found by its word,
        // whatever order the file gave the attributes in.
        {"Nodes { Master : M, 5 ms, 0.1 ms ; Slaves : A ; }\n"
         "Node_attributes { A {\n // the address\n configured_NAD = 0x0A ;\n"
         " /* protocol */ LIN_protocol = \"2.1\" ;\n // unknown to the model\n P2_min = 0 ms ;\n"
         " } }\n",
         "  A {\n    /* protocol */\n    LIN_protocol = \"2.1\";\n    // the address\n"
         "    configured_NAD = 0x0A;\n    // unknown to the model\n  }\n"},
        // Behind the last statement of the file: at the end.
        {"Nodes { Master : M, 5 ms, 0.1 ms ; Slaves : A ; }\n// the end\n",
         "  Slaves: A;\n}\n\n// the end\n"},
    };
    for (const CommentCase& c : cases) {
        const std::string once = expect_round_trip(head + c.body, "comments.ldf");
        EXPECT_NE(once.find(c.expected), std::string::npos) << c.body << "\n---\n" << once;
    }
}

TEST(LdfWriter, TheOpeningCommentStaysOnTopAndTheCreatorCommentIsKept) {
    const std::string text = "/* Tarvek LDF\nDoor module, revision 3\n*/\n// second line\n"
                             "LIN_description_file;\n// the speed\nLIN_speed = 19.2 kbps;\n"
                             "Nodes { Master : M, 5 ms, 0.1 ms ; Slaves : A ; }\n";
    const std::string once = expect_round_trip(text, "head.ldf");
    EXPECT_TRUE(once.starts_with("/* Tarvek LDF\nDoor module, revision 3\n*/\n// second line\n\n"
                                 "LIN_description_file;\n// the speed\nLIN_speed = 19.2 kbps;\n"))
        << once;
    EXPECT_EQ(LDF::from_text(once)->comment, "Door module, revision 3\n");

    // The reader collects the creator's comment up to the first "*/" behind the first line,
    // inside a comment or not: written from the model it reads back the same.
    const std::string odd = "/* Tarvek LDF */\r\r\n// a */\r\nLIN_description_file;\r\n"
                            "Nodes { Master : M, 5 ms, 0.1 ms ; Slaves : A ; }\r\n";
    EXPECT_EQ(LDF::from_text(odd)->comment, "\r\n// a ");
    EXPECT_TRUE(expect_round_trip(odd, "odd.ldf").starts_with("/* Tarvek LDF\n\r\n// a */\n\n"));

    // A comment in front of the file marker, which is written first, joins the opening one.
    const std::string later = "// top\nLIN_speed = 19.2 kbps;\n// marker\nLIN_description_file;\n"
                              "Nodes { Master : M, 5 ms, 0.1 ms ; Slaves : A ; }\n";
    EXPECT_TRUE(expect_round_trip(later, "marker.ldf")
                    .starts_with("// top\n// marker\n\nLIN_description_file;\nLIN_speed"));
}

struct OpeningCase {
    std::string text;
    std::string starts; // how the formatted text starts
};

// An opening comment that carries the creator's signature but gave the model no comment,
// because no line break follows it or it does not start the text, must not become the
// creator's comment once written on top.
TEST(LdfWriter, AnOddOpeningCommentReadsBackAsItWasRead) {
    const std::string nodes = "Nodes { Master : M, 5 ms, 0.1 ms ; Slaves : A ; }";
    const std::vector<OpeningCase> cases = {
        // Latin-1 bytes, read as such, and a stray '/' behind, all on one line.
        {"/* Tarvek LDF\xa9\xa9\xa9\xa9\xa9\xa9\xa9\xa9\xa9\xff\xff\xff *//",
         "\n/* Tarvek LDF\u00a9\u00a9\u00a9\u00a9\u00a9\u00a9\u00a9\u00a9\u00a9\u00ff\u00ff\u00ff "
         "*/\n\n"},
        {"/* Tarvek LDF x */", "\n/* Tarvek LDF x */\n\nLIN_description_file;\n"},
        {"/* Tarvek LDF \u00b0C */ /", "\n/* Tarvek LDF \u00b0C */\n\nLIN_description_file;\n"},
        {"/* Tarvek LDF **/", "\n/* Tarvek LDF **/\n"},
        {"/* Tarvek LDF x */ /* y */ LIN_description_file; " + nodes,
         "\n/* Tarvek LDF x */\n/* y */\n\nLIN_description_file;\n"},
        // A blank in front: the text does not start with the signature.
        {" /* Tarvek LDF x\nDoor */\nLIN_description_file;\n" + nodes + "\n",
         "\n/* Tarvek LDF x\nDoor */\n\nLIN_description_file;\n"},
        // In front of the file marker, which is written first.
        {"LIN_speed = 19.2 kbps;\n/* Tarvek LDF x\nDoor */\nLIN_description_file;\n" + nodes,
         "\n/* Tarvek LDF x\nDoor */\n\nLIN_description_file;\n"},
        // Fewer than 2 characters behind the first line: no comment, and none once written.
        {"/* Tarvek LDF x\n*/\nLIN_description_file;\n" + nodes + "\n",
         "/* Tarvek LDF x\n*/\n\nLIN_description_file;\n"},
        {"/* Tarvek LDF */\n/*/ */\nLIN_description_file;\n" + nodes + "\n",
         "/* Tarvek LDF */\n/*/ */\n\nLIN_description_file;\n"},
        // The creator's comment ends at the "*/" of a line comment behind the first line.
        {"/* Tarvek LDF */ // a\n// b */ c\nLIN_description_file;\n" + nodes + "\n",
         "/* Tarvek LDF\n// b */\n// b */ c\n\nLIN_description_file;\n"},
        // Latin-1 in the creator's comment: read as such, written as UTF-8.
        {"/* Tarvek LDF \xa9\n\xe9t\xe9 */\nLIN_description_file;\n" + nodes + "\n",
         "/* Tarvek LDF \u00a9\n\u00e9t\u00e9 */\n\nLIN_description_file;\n"},
        // No blank behind "/*": no signature.
        {"/*Tarvek LDF x */ LIN_description_file; " + nodes,
         "/*Tarvek LDF x */\n\nLIN_description_file;\n"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string once =
            expect_round_trip(cases[i].text, "opening" + std::to_string(i) + ".ldf");
        EXPECT_TRUE(once.starts_with(cases[i].starts)) << cases[i].text << "\n---\n" << once;
    }
}

// The reader skips the body of Diagnostic_signals by counting braces: what looks like a
// comment there and closes only behind its brace is no comment, and must not swallow the rest.
TEST(LdfWriter, ACommentOfTheSkippedSectionCountsOnlyInsideIt) {
    const std::string text = test::header +
                             "Diagnostic_signals { /* kept */ MasterReqB0 : 8, 0 ; /* open }\n"
                             "Signals { s : 8, 0, M ; }\n"
                             "Diagnostic_frames { MasterReq : 0x3C { MasterReqB0, 0 ; "
                             "Master{B1, 8 ; } }\n";
    const std::string once = expect_round_trip(text, "skipped.ldf");
    EXPECT_NE(once.find("\nDiagnostic_signals {\n  MasterReqB0: 8, 0;\n  /* kept */\n}\n"),
              std::string::npos)
        << once;
    EXPECT_EQ(once.find("open"), std::string::npos) << once;
}

// A name may hold a '{', which the reader takes as part of it: the section still ends at
// the '}' where the reader ended it, and what follows is read as the reader reads it.
TEST(LdfWriter, ABraceInANameLeavesTheSectionWhereTheReaderEndsIt) {
    const std::string text =
        test::header + "Signals { {s : 8, 0, M ; t : 8, 0, M ; }\n"
                       "Diagnostic_signals { /* open }\n"
                       "// the frames\n"
                       "Frames { {F : 1, M, 1 { {s, 0 ; } // second\n G : 2, M, 1 { t, 0 ; } }\n";
    const std::string once = expect_round_trip(text, "brace.ldf");
    EXPECT_EQ(once.find("open"), std::string::npos) << once;
    EXPECT_NE(once.find("\n// the frames\nFrames {\n  {F: 0x01, M, 1 {\n    {s, 0;\n  }\n"
                        "  // second\n  G: 0x02, M, 1 {\n"),
              std::string::npos)
        << once;
}

TEST(LdfWriter, SaveWritesTheFileWholeAndLeavesNothingBehindOnFailure) {
    test::TempFile scratch("old text");
    const std::string& path = scratch.path();
    ::chmod(path.c_str(), 0640);
    EXPECT_EQ(save_text_file(path, "new text\n"), "");
    EXPECT_EQ(file_text(path), "new text\n");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "a file written over keeps its permissions";
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.dir()), fs::directory_iterator()), 1)
        << "no temporary file is left";

    const std::string link = scratch.dir() + "/link.ldf";
    fs::create_symlink(path, link);
    EXPECT_EQ(save_text_file(link, "through the link\n"), "");
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
    EXPECT_EQ(file_text(path), "through the link\n");

    EXPECT_NE(save_text_file(scratch.dir() + "/missing/x.ldf", "text"), "");
    EXPECT_NE(save_text_file(scratch.dir(), "text"), "") << "a folder is not written over";
    EXPECT_TRUE(fs::is_directory(scratch.dir()));
}

TEST(LdfWriter, SaveRefusesAFileWithErrors) {
    test::TempFile scratch("");
    const std::string out = scratch.dir() + "/out.ldf";
    const auto broken = LDF::from_text(test::header + "Signals { s : 8, 0 ; }\n");
    const std::string why = save_ldf(*broken, out);
    EXPECT_EQ(why, "it has 1 error; the first in line 6: Count of parameters incorrect");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(save_ldf(*LDF::from_text(test::header), out), "");
    EXPECT_EQ(file_text(out), write_ldf(*LDF::from_text(test::header)));
}

} // namespace
} // namespace tarvek::ldf
