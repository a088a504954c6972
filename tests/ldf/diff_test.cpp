/*
 * Checks the lines that a comparison of two LDF models gives. Most cases take the text in base,
 * swap one piece of it through replaced, read both texts with LDF::from_text and turn each change
 * from diff_ldf into a line with change_line. diff_lines does this for texts that must read
 * without errors. The removal test reads its texts itself, as its second one has lost a signal
 * that other sections still name. The last two tests pin what counts as no difference: the written
 * form of a model and another order of its signals.
 */
#include <gtest/gtest.h>

#include "ldf/ldf_diff.h"
#include "ldf/ldf_writer.h"
#include "ldf_test_util.h"

namespace tarvek::ldf {
namespace {

// A small file; each case replaces one piece of it.
const std::string base = R"(LIN_description_file;
LIN_protocol_version = "2.1";
LIN_language_version = "2.1";
LIN_speed = 19.2 kbps;
Nodes { Master : M, 5 ms, 0.1 ms ; Slaves : A, B ; }
Signals {
  speed : 8, 0, M, A ;
  door : 1, 1, A, M ;
}
Frames {
  Cmd : 0x10, M, 2 { speed, 0 ; }
  Status : 0x11, A, 1 { door, 0 ; }
}
Schedule_tables { Normal { Cmd delay 10 ms ; Status delay 10 ms ; } }
Signal_encoding_types { Onoff { logical_value, 0, "off" ; logical_value, 1, "on" ; } }
Signal_representation { Onoff : door ; }
Node_attributes { A { LIN_protocol = "2.1" ; configured_NAD = 0x0A ; P2_min = 50 ms ; } }
)";

// Only the first match is replaced, so a piece must be long enough to hit the intended place. A
// piece that is not in base fails the test by the expectation and gives base back unchanged, so
// the remaining cases still run.
std::string replaced(std::string_view from, std::string_view to) {
    std::string text = base;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Keeps the order in which diff_ldf gives the changes, so callers can compare the whole list at
// once.
std::vector<std::string> diff_lines(const std::string& a, const std::string& b) {
    const auto old_file = LDF::from_text(a);
    const auto new_file = LDF::from_text(b);
    EXPECT_EQ(old_file->error_count(), 0u);
    // The text behind << is evaluated only when the check fails, so front() is not called on the
    // empty list of a file that reads cleanly.
    EXPECT_EQ(new_file->error_count(), 0u) << test::records(*new_file).front();
    std::vector<std::string> out;
    for (const LdfChange& c : diff_ldf(*old_file, *new_file))
        out.push_back(change_line(c));
    return out;
}

// One replacement in base and the complete output it must give: a line more or a line less fails
// the case too.
struct DiffCase {
    std::string from;
    std::string to;
    std::vector<std::string> lines;
};

TEST(LdfDiff, EachChangeGivesItsLine) {
    // What is left out of a file shows in different ways. Without LIN_protocol_version the line
    // ends in the standard value 2.0, and without P2_min in 0 ms, while an empty subscriber list
    // shows as "" and a missing slot or signal as (none). Slots count from 1: a third entry behind
    // Cmd and Status is slot 3.
    const std::vector<DiffCase> cases = {
        {"LIN_protocol_version = \"2.1\";\n",
         "",
         {"header: changed LIN_protocol_version: 2.1 -> 2.0"}},
        {"LIN_speed = 19.2 kbps;",
         "LIN_speed = 10.417 kbps;",
         {"header: changed LIN_speed: 19.2 kbps -> 10.417 kbps"}},
        {"Master : M, 5 ms",
         "Master : M, 10 ms",
         {"Nodes: changed Master: time_base 5 ms -> 10 ms"}},
        {"Slaves : A, B ;", "Slaves : A ;", {"Nodes: removed slave B"}},
        {"speed : 8, 0, M, A ;",
         "speed : 8, 0, M, A ;\n  light : 2, 3, M ;",
         {"Signals: added light (width 2, init_value 3, publisher M)"}},
        {"speed : 8, 0,", "speed : 8, 5,", {"Signals: changed speed: init_value 0 -> 5"}},
        {"speed : 8, 0, M, A ;",
         "speed : 8, 0, M, A, B ;",
         {"Signals: changed speed: subscribers A -> A, B"}},
        {"speed : 8, 0, M, A ;",
         "speed : 8, 0, M ;",
         {"Signals: changed speed: subscribers A -> \"\""}},
        {"door : 1, 1, A, M ;", "door : 1, 1, B, M ;", {"Signals: changed door: publisher A -> B"}},
        {"Cmd : 0x10, M, 2", "Cmd : 0x12, M, 2", {"Frames: changed Cmd: id 0x10 -> 0x12"}},
        {"Cmd : 0x10, M, 2 { speed, 0 ; }",
         "Cmd : 0x10, M, 2 { speed, 8 ; }",
         {"Frames: changed Cmd: signal speed 0 -> 8"}},
        {"Cmd : 0x10, M, 2", "Cmd : 0x10, M, 1", {"Frames: changed Cmd: length 2 -> 1"}},
        {"Status : 0x11, A, 1 { door, 0 ; }",
         "Status : 0x11, A, 1 { }",
         {"Frames: changed Status: signal door 0 -> (none)"}},
        {"Cmd delay 10 ms ; Status delay 10 ms ;",
         "Cmd delay 20 ms ; Status delay 10 ms ;",
         {"Schedule_tables: changed Normal: slot 1 Cmd delay 10 ms -> Cmd delay 20 ms"}},
        {"Status delay 10 ms ; }",
         "Status delay 10 ms ; MasterReq delay 10 ms ; }",
         {"Schedule_tables: changed Normal: slot 3 (none) -> MasterReq delay 10 ms"}},
        {"logical_value, 1, \"on\"",
         "logical_value, 1, \"ON\"",
         {"Signal_encoding_types: changed Onoff: logical_value 1 \"on\" -> \"ON\""}},
        {"Onoff : door ;",
         "Onoff : door, speed ;",
         {"Signal_representation: changed Onoff: signals door -> door, speed"}},
        {"configured_NAD = 0x0A",
         "configured_NAD = 0x0B",
         {"Node_attributes: changed A: configured_NAD 0x0A -> 0x0B"}},
        {"P2_min = 50 ms ;", "", {"Node_attributes: changed A: P2_min 50 ms -> 0 ms"}},
    };
    for (const DiffCase& c : cases) {
        const std::string changed = replaced(c.from, c.to);
        EXPECT_EQ(diff_lines(base, changed), c.lines) << c.from << " -> " << c.to;
        // The other way round the same lines tell the opposite change.
        EXPECT_EQ(diff_lines(changed, base).size(), c.lines.size()) << c.from;
    }
}

// The new signal stands before speed in the changed text and its line must come before that of
// speed as well, so additions and changes are not gathered in groups of their own. The header
// comes before the sections.
TEST(LdfDiff, ChangesComeSectionBySectionInTheOrderOfTheFiles) {
    const std::string changed = replaced("Signals {\n  speed : 8, 0, M, A ;",
                                         "Signals {\n  first : 1, 0, M ;\n  speed : 16, 0, M, A ;");
    std::string both = changed;
    // The 4 is the length of "19.2", which stands only in the LIN_speed entry. Were it missing,
    // replace would throw std::out_of_range for the position npos.
    both.replace(both.find("19.2"), 4, "9.6");
    EXPECT_EQ(diff_lines(base, both),
              (std::vector<std::string>{
                  "header: changed LIN_speed: 19.2 kbps -> 9.6 kbps",
                  "Signals: added first (width 1, init_value 0, publisher M)",
                  "Signals: changed speed: width 8 -> 16",
              }));
}

// A file with errors still has a model: what it holds is compared.
TEST(LdfDiff, ARemovedItemIsToldWithWhatItHeld) {
    const auto a = LDF::from_text(base);
    // Status and Onoff still name door in this text, so it does not read without errors and cannot
    // go through diff_lines, which expects an error count of 0.
    const auto b = LDF::from_text(replaced("  door : 1, 1, A, M ;\n", ""));
    std::vector<std::string> out;
    for (const LdfChange& c : diff_ldf(*a, *b))
        out.push_back(change_line(c));
    // Status and Onoff name door in both texts, so they add no lines: the lost signal is the whole
    // difference.
    EXPECT_EQ(out,
              std::vector<std::string>{
                  "Signals: removed door (width 1, init_value 1, publisher A, subscribers M)"});
}

// The written text may be laid out differently from base; it only has to read back to a model
// without a difference. The second check compares a model with itself.
TEST(LdfDiff, AFileAndItsFormattedTextAreEqual) {
    const auto file = LDF::from_text(base);
    const auto formatted = LDF::from_text(write_ldf(*file));
    EXPECT_TRUE(diff_ldf(*file, *formatted).empty());
    EXPECT_TRUE(diff_ldf(*file, *file).empty());
}

TEST(LdfDiff, ReorderedItemsAreNoChange) {
    // Both signals are kept with the same content and only change places, so a comparison by
    // position would report two changes here.
    const std::string swapped = replaced("  speed : 8, 0, M, A ;\n  door : 1, 1, A, M ;\n",
                                         "  door : 1, 1, A, M ;\n  speed : 8, 0, M, A ;\n");
    EXPECT_TRUE(diff_lines(base, swapped).empty());
}

} // namespace
} // namespace tarvek::ldf
