/*
 * Feeds small LIN description files to the reader and compares the records it makes: their line,
 * text and severity. The first test puts a common header before each snippet and counts lines on
 * from there. The second gives whole texts, because there the header itself is incomplete. The
 * last reads a file with several mistakes at once, which also fixes the order of the records. The
 * last two compare whole lists, so a record too many fails as surely as one missing.
 */
#include <gtest/gtest.h>

#include "ldf_test_util.h"

namespace tarvek::ldf {
namespace {

using test::header;
using test::read_both;
using test::Record;

// Written only where a record is a hint; the other entries leave the severity at the default of
// Record.
constexpr Severity hint = Severity::hint;

TEST(Checks, EachProblemWithTheLineOfItsObject) {
    // Each text from line 6, behind the header.
    test::expect_records(
        header,
        {
            {"Signals {\n s : 8, 0, X, A, Y ; }",
             {{7, "Node not declared: X"}, {7, "Node not declared: Y"}}},
            {"Frames {\n F : 1, X, 1 { } }", {{7, "Node not declared: X"}}},
            {"Frames {\n F : 60, M, 1 { } }", {{7, "Frame id out of range (0-59): F"}}},
            {"Frames {\n F : 59, M, 9 { } }", {{7, "Frame length out of range (1-8): F"}}},
            {"Frames {\n F : 59, M, 0 { } }", {{7, "Frame length out of range (1-8): F"}}},
            {"Frames {\n F : 1, M, 1 {\n s9, 0 ; } }", {{8, "Signal not declared: s9"}}},
            {"Signals { a : 8, 0, M ; b : 8, 0, M ; }\nFrames { F : 1, M, 1 {\n a, 4 ; } }",
             {{8, "Signal does not fit into frame: a in F"}}},
            {"Signals { a : 8, 0, M ; b : 8, 0, M ; }\nFrames { F : 1, M, 2 {\n a, 0 ;\n b, 4 ; } "
             "}",
             {{9, "Signals overlap in frame: a, b"}}},
            // Overlap with a long signal that is not the one just before.
            {"Signals { a : 16, 0, M ; b : 2, 0, M ; c : 2, 0, M ; }\n"
             "Frames { F : 1, M, 2 {\n a, 0 ;\n b, 0 ;\n c, 4 ; } }",
             {{9, "Signals overlap in frame: a, b"}, {10, "Signals overlap in frame: a, c"}}},
            {"Signals {\n a : 17, 0, M ;\n b : 0, 0, M ;\n c : 72, {1,2,3,4,5,6,7,8,9}, M ;\n"
             " d : 64, {1,2,3,4,5,6,7,8}, M ;\n e : 12, {1}, M ; }",
             {{7, "Signal size out of range: a"},
              {8, "Signal size out of range: b"},
              {9, "Signal size out of range: c"},
              {11, "Signal size out of range: e"}}},
            {"Signals {\n a : 2, 4, M ;\n b : 16, {1,2,3}, M ;\n c : 8, {256}, M ;\n d : 2, 3, M ;"
             "\n e : 16, 0xFFFF, M ; }",
             {{7, "Initial value does not fit the size: a"},
              {8, "Initial value does not fit the size: b"},
              {9, "Initial value does not fit the size: c"}}},
            {"Frames {\n F1 : 1, M, 1 { }\n F2 : 0x01, A, 1 { } }",
             {{8, "Frame id doubled: 0x01 (F1, F2)"}}},
            {"Frames { F1 : 0x3A, M, 1 { } }\nEvent_triggered_frames {\n E : 0x3A, F1 ; }",
             {{8, "Frame id doubled: 0x3A (F1, E)"}}},
            {"Schedule_tables {\n T { } }", {{7, "Schedule table empty: T", hint}}},
            // A byte array off a byte boundary; one on a boundary is fine.
            {"Signals { a : 16, {0, 0}, M ; b : 16, {0, 0}, M ; }\nFrames { F : 1, M, 5 {\n"
             " a, 7 ;\n b, 24 ; } }",
             {{8, "byte array not byte aligned: a in F", hint}}},
            // Logical values that a physical range covers, on the line of the first of them,
            // whichever comes first in the encoding.
            {"Signal_encoding_types {\n E {\n physical_value, 0, 80, 0.5, -20, \"C\" ;\n"
             " logical_value, 0, \"Initial\" ;\n logical_value, 1, \"On\" ;\n"
             " logical_value, 3, \"x\" ;\n logical_value, 200, \"Invalid\" ; } }",
             {{9, "Logical values also in a physical range: E (0..1, 3)", hint}}},
            {"Signal_encoding_types {\n E {\n logical_value, 5, \"x\" ;\n"
             " physical_value, 0, 9, 1, 0 ;\n physical_value, 10, 20, 1, 0 ; }\n"
             " F { logical_value, 21, \"y\" ; physical_value, 0, 20, 1, 0 ; } }",
             {{8, "Logical values also in a physical range: E (5)", hint}}},
            {"Schedule_tables {\n T {\n F9 delay 10 ms ;\n AssignFrameId { X, F8 } delay 10 ms ; } "
             "}",
             {{8, "Frame not declared: F9"},
              {9, "Node not declared: X"},
              {9, "Frame not declared: F8"}}},
            {"Diagnostic_addresses {\n X : 1 ; }", {{7, "Node not declared: X"}}},
            // Declared in Diagnostic_signals, which is not read: not undeclared.
            {"Diagnostic_frames {\n MasterReq : 0x3C { MasterReqB0, 0 ; } }", {}},
            {"Sporadic_frames {\n S : F9 ; }", {{7, "Frame not declared: F9"}}},
        });
}

// A header value that is absent or unusable is replaced by a standard one, and a hint says which.
// An entry that is in the text gives its own line, such as 4 for the speed of 0.5 kbps. One that
// is absent has no line, so its hint carries 0.
TEST(Checks, HeaderValuesThatAreMissingOrInvalid) {
    struct Case {
        std::string text;
        std::vector<Record> records;
    };
    // These texts get no header in front, so their lines count from 1.
    const std::vector<Case> cases = {
        {"LIN_description_file;\nLIN_protocol_version = \"2.0\";\nLIN_language_version = \"2.0\";\n"
         "LIN_speed = 0.5 kbps;\nNodes { Master : M, 0 ms, 0.1 ms ; Slaves : A ; }",
         {{4, "LIN_speed invalid; standard value 19.2 kbps used", hint},
          {5, "Master time base missing; standard value 10 ms used", hint}}},
        {"LIN_protocol_version = \"2.0\";\nLIN_language_version = \"2.0\";\nLIN_speed = 20 kbps;\n"
         "Nodes { Slaves : A ; }",
         {{0, "Master missing; standard node Master used", hint},
          {0, "Master time base missing; standard value 10 ms used", hint},
          {0, "Master jitter missing; standard value 0.1 ms used", hint},
          {0, "LIN_description_file missing; standard header used", hint}}},
        {"LIN_description_file;\nLIN_protocol_version = \"2.0\";\nLIN_speed = 19.2 kbps;\n"
         "Nodes { Master : M, 5 ms, 0.1 ms ; }",
         {{0, "LIN_language_version missing; standard value 2.0 used", hint},
          {0, "Slaves missing; standard node Slave1 used", hint}}},
    };
    for (const auto& c : cases) {
        const auto file = read_both(c.text);
        EXPECT_EQ(test::records(*file), c.records) << c.text;
        // Hints are not counted as errors: a file that needed standard values still has an error
        // count of zero.
        EXPECT_EQ(file->error_count(), 0u);
    }
}

TEST(Checks, ErrorFixture) {
    const std::string path = std::string(TARVEK_TEST_DATA) + "/ldf/errors.ldf";
    const LDF file(path, false);
    EXPECT_EQ(test::records(file),
              (std::vector<Record>{{7, "Expression 'ms' not found"},
                                   {8, "Doubled slave names found; Argument skipped"},
                                   {13, "Identical slaves found"},
                                   {26, "Delay in ms (xxxx ms) not found"},
                                   {14, "Node not declared: Nobody"},
                                   {14, "Signal size out of range: Big"},
                                   {20, "Signal not declared: Missing"},
                                   {25, "Schedule table empty: Normal", hint}}));
    // Only the last part of the path is given, without the directories.
    EXPECT_EQ(file.file_name(), "errors.ldf");
}

} // namespace
} // namespace tarvek::ldf
