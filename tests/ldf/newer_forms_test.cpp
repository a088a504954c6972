/*
 * Checks how the reader treats forms that belong to certain versions of the language, from the
 * names of the versions themselves to commands, attributes and encodings. Each text is a header
 * for one version with the section under test behind it, and read_both reads it from memory and
 * from a file. The expected records carry line numbers that follow from the length of the header,
 * so the helpers and the tables must be changed together. Some tests compare all records and so
 * also prove that no hint was given; those with errors_only leave hints aside.
 */
#include <gtest/gtest.h>

#include "ldf_test_util.h"

namespace tarvek::ldf {
namespace {

using test::read_both;
using test::Record;
constexpr Severity hint = Severity::hint;

// The header of a file of the given language version, in lines 1 to 4.
std::string version_header(const std::string& language) {
    // The same text serves as protocol and as language version. A line added or removed here
    // shifts the line of most records expected below.
    return "LIN_description_file;\nLIN_protocol_version = \"" + language +
           "\";\nLIN_language_version = \"" + language + "\";\nLIN_speed = 19.2 kbps;\n";
}

// With the nodes in line 5: the section under test starts in line 6.
std::string header_of(const std::string& language) {
    // Sections behind this header can name the master M and the slaves A and B.
    return version_header(language) + "Nodes { Master : M, 5 ms, 0.1 ms ; Slaves : A, B ; }\n";
}

const std::string signals_and_frames =
    "Signals { s1 : 8, 0, M, A ; s2 : 8, 0, A, M ; }\n"
    "Frames { F1 : 1, M, 1 { s1, 0 ; } F2 : 2, A, 1 { s2, 0 ; } }\n";

TEST(LanguageVersions, NamedFormsKeepTheirTextBesideTheNearestPlainVersion) {
    struct Case {
        std::string written;
        float value;
        Grammar grammar;
        std::vector<Record> records;
    };
    const std::vector<Case> cases = {
        {"1.3", 1.3f, Grammar::lin13, {}},
        {"2.0", 2.0f, Grammar::lin20, {}},
        {"2.1", 2.1f, Grammar::lin21, {}},
        {"2.2A", 2.2f, Grammar::lin21, {}},
        {"ISO17987:2015", 2.2f, Grammar::iso17987, {}},
        {"J2602_3_1.0", 2.0f, Grammar::j2602, {}},
        // Anything else is refused as before; the standard version stands in with a hint.
        {"V2",
         2.0f,
         Grammar::lin20,
         {{3, "Expect: xxx.xxx -> Float"},
          {3, "LIN_language_version invalid; standard value 2.0 used", hint}}},
        // Neither a plain version nor one with a revision letter.
        {"2.x",
         2.0f,
         Grammar::lin20,
         {{3, "Expect: xxx.xxx -> Float"},
          {3, "LIN_language_version invalid; standard value 2.0 used", hint}}},
        {"2.0.0.0.0",
         2.0f,
         Grammar::lin20,
         {{3, "Expect: xxx.xxx -> Float"},
          {3, "LIN_language_version invalid; standard value 2.0 used", hint}}},
        {"2.",
         2.0f,
         Grammar::lin20,
         {{3, "Expect: xxx.xxx -> Float"},
          {3, "LIN_language_version invalid; standard value 2.0 used", hint}}},
    };
    for (const auto& c : cases) {
        const auto file = read_both("LIN_description_file;\nLIN_protocol_version = \"2.0\";\n"
                                    "LIN_language_version = \"" +
                                    c.written +
                                    "\";\n"
                                    "LIN_speed = 19.2 kbps;\n"
                                    "Nodes { Master : M, 5 ms, 0.1 ms ; Slaves : A ; }\n");
        EXPECT_FLOAT_EQ(file->language_version, c.value) << c.written;
        // The written text is kept even when it is refused: for "V2" the number is 2.0 but the
        // text is still V2.
        EXPECT_EQ(file->language_text, c.written);
        EXPECT_EQ(file->grammar, c.grammar) << c.written;
        EXPECT_EQ(test::records(*file), c.records) << c.written;
    }
}

TEST(LanguageVersions, TheGrammarFollowsTheVersionWhereverItStands) {
    // The version behind the sections still decides how they are read.
    const auto file =
        read_both("Nodes { Master : M, 5 ms, 0.1 ms, 48 bits, 40 % ; Slaves : A ; }\n"
                  "LIN_description_file;\nLIN_protocol_version = \"J2602_1_1.0\";\n"
                  "LIN_language_version = \"J2602_3_1.0\";\nLIN_speed = 10.417 kbps;\n");
    EXPECT_TRUE(file->errors.empty()) << file->errors.front()->describe();
    EXPECT_EQ(file->bit_length, 48);
    EXPECT_EQ(file->protocol_text, "J2602_1_1.0");
}

TEST(HeaderEntries, ChannelNameRevisionAndByteOrder) {
    const auto file =
        read_both(header_of("ISO17987:2015") +
                  "Channel_name = \"Body / Door, left\";\n"
                  "LDF_file_revision = \"14.23.01\";\nLIN_sig_byte_order_big_endian;\n");
    EXPECT_TRUE(file->errors.empty()) << file->errors.front()->describe();
    // The slash and the comma belong to the quoted name and neither start a comment nor end the
    // argument.
    EXPECT_EQ(file->channel_name, "Body / Door, left");
    EXPECT_EQ(file->file_revision, "14.23.01");
    // Only the end of the key word is kept: LIN_sig_byte_order_big_endian gives big_endian.
    EXPECT_EQ(file->byte_order, "big_endian");

    struct Case {
        std::string text;
        std::vector<Record> records;
    };
    // An empty name in quotes is accepted, while nothing at all behind the equals sign is an
    // error. The byte order entry takes no argument, so the x behind it is refused.
    const std::vector<Case> cases = {
        {"Channel_name = \"\";", {}},
        {"Channel_name \"DB\";", {{6, "Assignment false"}}},
        {"Channel_name = DB;", {{6, "No ticks"}}},
        {"Channel_name = ;", {{6, "No argument recognized"}}},
        {"LIN_sig_byte_order_little_endian x;", {{6, "Error in key word"}}},
    };
    for (const auto& c : cases) {
        const auto f = read_both(header_of("ISO17987:2015") + c.text);
        EXPECT_EQ(test::records(*f), c.records) << c.text;
    }
}

// A form of a newer grammar in an older file is read all the same, with a hint that says so.
TEST(NewerForms, InAnOlderFileTheyGetAHint) {
    struct Case {
        std::string language;
        std::string text; // from line 6 on
        std::vector<Record> records;
    };
    const std::string commands =
        signals_and_frames + "Node_attributes { A { configured_NAD = 2 ; } }\n"
                             "Schedule_tables { T {\n SaveConfiguration { A } delay 10 ms ; } }";
    // The same text stands under several versions, so that only the header decides about the hint:
    // Channel_name passes in a 2.1 file and is hinted in 2.0 and 1.3. Bit length and tolerance of
    // the master share one hint, while each node attribute gets its own.
    const std::vector<Case> cases = {
        {"2.1", "Channel_name = \"DB\";", {}},
        {"2.0",
         "Channel_name = \"DB\";",
         {{6, "Form of LIN 2.1 in a LIN 2.0 file: Channel_name", hint}}},
        {"1.3",
         "Channel_name = \"DB\";",
         {{6, "Form of LIN 2.1 in a LIN 1.3 file: Channel_name", hint}}},
        {"2.2",
         "LDF_file_revision = \"1\";",
         {{6, "Form of ISO 17987 in a LIN 2.2 file: LDF_file_revision", hint}}},
        {"2.1", commands, {}},
        {"2.0", commands, {{10, "Form of LIN 2.1 in a LIN 2.0 file: SaveConfiguration", hint}}},
        {"J2602_3_1.0",
         commands,
         {{10, "Form of LIN 2.1 in a J2602 file: SaveConfiguration", hint}}},
        {"2.0",
         signals_and_frames + "Schedule_tables { R { F2 delay 10 ms ; } }\n"
                              "Event_triggered_frames { E : R, 0x3A, F2 ; }",
         {{9, "Form of LIN 2.1 in a LIN 2.0 file: collision resolving table of E", hint}}},
        {"2.1",
         "Nodes { Master : M, 5 ms, 0.1 ms, 48 bits, 40 % ; }",
         {{6, "Form of J2602 in a LIN 2.1 file: Master bit length and tolerance", hint}}},
        {"2.0",
         "Node_attributes { A { response_tolerance = 38 % ; wakeup_time = 50 ms ; } }",
         {{6, "Form of J2602 in a LIN 2.0 file: response_tolerance", hint},
          {6, "Form of J2602 in a LIN 2.0 file: wakeup_time", hint}}},
    };
    for (const auto& c : cases) {
        const auto file = read_both(header_of(c.language) + c.text);
        // All records are compared, so the hint must be the only one: the form is read and no
        // error comes with it.
        EXPECT_EQ(test::records(*file), c.records) << c.language << ": " << c.text;
    }
}

TEST(J2602Forms, MasterAndNodeAttributes) {
    const auto file = read_both(header_of("J2602_3_1.0") +
                                "Nodes { Master : M, 5 ms, 0.5 ms, 24 bits, 30 % ; }\n"
                                "Node_attributes { A { LIN_protocol = \"J2602_1_1.0\" ;\n"
                                " response_tolerance = 38.5 % ; wakeup_time = 50 ms ;"
                                " poweron_time = 60 ms ; } }");
    EXPECT_TRUE(file->errors.empty()) << file->errors.front()->describe();
    // The header already has a Nodes section with a jitter of 0.1 ms. The 0.5 shows that the
    // second section was read over it, without a record for the repetition.
    EXPECT_FLOAT_EQ(file->jitter, 0.5f);
    EXPECT_EQ(file->bit_length, 24);
    EXPECT_FLOAT_EQ(file->tolerance, 30.0f);
    const NodeAtt& a = *file->find_node_attributes("A");
    EXPECT_EQ(a.protocol, "J2602_1_1.0");
    EXPECT_FLOAT_EQ(a.response_tolerance, 38.5f);
    EXPECT_EQ(a.wakeup_time, 50);
    EXPECT_EQ(a.poweron_time, 60);

    struct Case {
        std::string text;
        std::vector<Record> errors;
    };
    // Each number needs its own unit. Bit length and tolerance come as a pair: 24 alone is refused
    // for the count of parameters before its missing unit is told.
    const std::vector<Case> cases = {
        {"Nodes { Master : M, 5 ms, 0.1 ms, 24 ; }", {{6, "Count of parameters incorrect"}}},
        {"Nodes { Master : M, 5 ms, 0.1 ms, 24, 30 % ; }", {{6, "Expression 'bits' not found"}}},
        {"Nodes { Master : M, 5 ms, 0.1 ms, 24 bits, 30 ; }", {{6, "Expression '%' not found"}}},
        {"Node_attributes { A { response_tolerance = 38 ; } }", {{6, "Expression '%' not found"}}},
        {"Node_attributes { A { poweron_time = 60 ; } }", {{6, "Expression 'ms' not found"}}},
    };
    for (const auto& c : cases) {
        const auto f = read_both(header_of("J2602_3_1.0") + c.text);
        EXPECT_EQ(test::errors_only(*f), c.errors) << c.text;
    }
}

TEST(Lin21Forms, EventTriggeredFramesWithTheirCollisionResolver) {
    const std::string base =
        header_of("2.1") + signals_and_frames + "Schedule_tables { R { F2 delay 10 ms ; } }\n";
    const auto file =
        read_both(base + "Event_triggered_frames { E : R, 0x3A, F2 ; O : 0x3B, F2 ; }");
    EXPECT_TRUE(file->errors.empty()) << file->errors.front()->describe();
    // E names a table before its identifier and O does not. In O the identifier comes first and
    // the resolver stays empty, so the form without a table remains valid in a 2.1 file.
    EXPECT_EQ(file->find_event_frame("E")->collision_resolver, "R");
    EXPECT_EQ(file->find_event_frame("E")->id, 0x3A);
    EXPECT_EQ(file->find_event_frame("E")->frames, std::vector<std::string>{"F2"});
    EXPECT_EQ(file->find_event_frame("O")->collision_resolver, "");
    // Q stands in the place of the table, so it is looked up as one and reported by its name.
    const auto missing = read_both(base + "Event_triggered_frames {\n E : Q, 0x3A, F2 ; }");
    EXPECT_EQ(test::errors_only(*missing),
              (std::vector<Record>{{10, "Schedule table not declared: Q"}}));
}

TEST(Lin21Forms, NodeProtocolsOfTheNewerVersions) {
    struct Case {
        std::string language;
        std::string protocol;
        bool accepted;
    };
    // The protocol of a node need not equal the language version: a 2.1 file takes "2.2" and a 1.3
    // file takes "2.0". The set of accepted names still depends on the file, as "2.1" is refused
    // in a 2.0 file.
    const std::vector<Case> cases = {
        {"2.1", "\"2.1\"", true},
        {"2.2", "\"2.2\"", true},
        {"2.1", "\"2.2\"", true},
        {"ISO17987:2015", "\"ISO17987:2015\"", true},
        {"J2602_3_1.0", "\"J2602_1_1.0\"", true},
        {"2.1", "\"x\"", false},
        {"2.0", "\"2.1\"", false}, // an older file keeps its set of protocols
        {"1.3", "\"2.0\"", true},
    };
    for (const auto& c : cases) {
        const auto file =
            read_both(header_of(c.language) + "Node_attributes { A { LIN_protocol = " + c.protocol +
                      " ; } }");
        // One check for both directions: an accepted protocol must give no error and a refused one
        // must give at least one. Hints do not matter here.
        EXPECT_EQ(file->error_count() == 0, c.accepted) << c.language << " " << c.protocol;
        // The protocol is compared only when it was accepted. The cases hold it with its quotes,
        // as it goes into the text, so the first and last character are cut off: of the five
        // characters of "2.1" in quotes the middle three remain.
        if (c.accepted) {
            EXPECT_EQ(file->find_node_attributes("A")->protocol,
                      c.protocol.substr(1, c.protocol.size() - 2));
        }
    }
}

TEST(Lin21Forms, ScheduleCommands) {
    const std::string base =
        header_of("2.1") + signals_and_frames +
        "Node_attributes { A { configured_NAD = 2 ; configurable_frames { F1 ; F2 ; } } }\n";
    const auto file =
        read_both(base + "Schedule_tables { T {\n"
                         " AssignNAD { A } delay 10 ms ;\n"
                         " ConditionalChangeNAD { 0x7F, 1, 3, 0x01, 0xFF, 0x22 } delay 11 ms ;\n"
                         " DataDump { A, 1, 2, 3, 4, 0xA5 } delay 12 ms ;\n"
                         " SaveConfiguration { A } delay 13 ms ;\n"
                         " AssignFrameIdRange { A, 0 } delay 14 ms ;\n"
                         " AssignFrameIdRange { A, 1, 0x42, 0xC4, 0xFF, 0xFF } delay 15 ms ;\n"
                         " AssignFrameId { A, F1 } delay 16 ms ;\n"
                         "} }");
    EXPECT_TRUE(file->errors.empty()) << file->errors.front()->describe();
    const Schedule& t = *file->find_schedule("T");
    // The checks below index the entries directly, so the test must stop here if one is missing.
    ASSERT_EQ(t.entries.size(), 7u);
    // In the order of the entries in the text. AssignFrameIdRange stands twice, once without and
    // once with its list of identifiers.
    const std::vector<std::int32_t> kinds = {entry_kind::assign_nad,
                                             entry_kind::conditional_change_nad,
                                             entry_kind::data_dump,
                                             entry_kind::save_configuration,
                                             entry_kind::assign_frame_id_range,
                                             entry_kind::assign_frame_id_range,
                                             entry_kind::assign_fid};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(t.entries[i]->kind, kinds[i]) << i;
        // The delays in the text rise by one with each entry, from 10 to 16, so an entry in the
        // wrong place or with the delay of its neighbour is found.
        EXPECT_EQ(t.entries[i]->delay, 10 + static_cast<std::int32_t>(i)) << i;
    }
    // A cast to a reference throws std::bad_cast for a command of another type, so the test fails
    // instead of reading a wrong object.
    EXPECT_EQ(dynamic_cast<const ConditionalChangeNAD&>(*t.entries[1]->command).values,
              (std::array<std::int32_t, 6>{0x7F, 1, 3, 1, 0xFF, 0x22}));
    const auto& dump = dynamic_cast<const DataDump&>(*t.entries[2]->command);
    EXPECT_EQ(dump.node, "A");
    EXPECT_EQ(dump.data, (std::array<std::int32_t, 5>{1, 2, 3, 4, 0xA5}));
    EXPECT_EQ(dynamic_cast<const SaveConfiguration&>(*t.entries[3]->command).node, "A");
    // With the node and the start index alone, pids_given is the mark that no identifiers were
    // written; the contents of pids are not checked for this form.
    const auto& short_range = dynamic_cast<const AssignFrameIdRange&>(*t.entries[4]->command);
    EXPECT_FALSE(short_range.pids_given);
    EXPECT_EQ(short_range.start_index, 0);
    const auto& long_range = dynamic_cast<const AssignFrameIdRange&>(*t.entries[5]->command);
    EXPECT_TRUE(long_range.pids_given);
    EXPECT_EQ(long_range.pids, (std::array<std::int32_t, 4>{0x42, 0xC4, 0xFF, 0xFF}));

    struct Case {
        std::string entry;
        std::vector<Record> errors;
    };
    // Each entry breaks one rule. AssignFrameIdRange takes its four identifiers or none, so a
    // single one behind the index is a wrong count. DataDump with a letter in the last place has
    // the right count but no number there, which gives a different message.
    const std::vector<Case> cases = {
        {"AssignFrameIdRange { A, 0, 1 } delay 10 ms ;", {{10, "Number of arguments false"}}},
        {"ConditionalChangeNAD { 1, 2, 3 } delay 10 ms ;", {{10, "Number of arguments false"}}},
        {"DataDump { A, 1, 2, 3, 4, x } delay 10 ms ;",
         {{10, "Illegal signs in argument (Number)"}}},
        {"SaveConfiguration { } delay 10 ms ;", {{10, "No argument recognized"}}},
        {"SaveConfiguration { X } delay 10 ms ;", {{10, "Node not declared: X"}}},
        {"DataDump { A, 1, 2, 3, 4, 5 } 10 ms ;", {{10, "Delay keyword not found"}}},
        // A frame whose name starts like a command word stays a frame.
        {"AssignFrameIdRangeX delay 10 ms ;", {{10, "Frame not declared: AssignFrameIdRangeX"}}},
    };
    for (const auto& c : cases) {
        const auto f = read_both(base + "Schedule_tables { T {\n " + c.entry + " } }");
        EXPECT_EQ(test::errors_only(*f), c.errors) << c.entry;
    }
}

TEST(Lin21Forms, EncodingsWithDecimalBoundsAndBcdAscii) {
    const auto file =
        read_both(header_of("2.1") +
                  "Signal_encoding_types { E { physical_value, 0.0, 255.000, 0.5, -40, \"\xC2\xB0"
                  "C\" ;\n"
                  " physical_value, 0x10, 20.5, 1, 0 ; } B { bcd_value ; } C { ascii_value ; } }");
    const Sig_Encoding& e = *file->find_encoding("E");
    ASSERT_EQ(e.physical_ranges.size(), 2u);
    // The bounds 0.0 and 255.000 are written as decimals but are whole, so they convert without a
    // hint.
    EXPECT_EQ(e.physical_ranges[0].min, 0);
    EXPECT_EQ(e.physical_ranges[0].max, 255);
    // The literal is split before the C because a hexadecimal escape in C++ takes in all
    // hexadecimal digits that follow, and C is one of them.
    EXPECT_EQ(e.physical_ranges[0].text, "\xC2\xB0"
                                         "C");
    EXPECT_EQ(e.physical_ranges[1].min, 16);
    // 20.5 is rounded up to 21, and this is the one bound that gives a hint. The lower bound 0x10
    // is read as hexadecimal, 16.
    EXPECT_EQ(e.physical_ranges[1].max, 21);
    // These encodings have no values or ranges, so the count is what shows that the entry was
    // read.
    EXPECT_EQ(file->find_encoding("B")->bcd_count, 1);
    EXPECT_EQ(file->find_encoding("C")->ascii_count, 1);
    EXPECT_EQ(test::records(*file),
              (std::vector<Record>{{7, "Physical range bound not whole; rounded: 20.5", hint}}));
}

TEST(Lin13Forms, FramesWithoutLengthAreTheRuleThere) {
    // F gives no length and E gives one, so both forms stand side by side in the same section. E
    // also has no signals, which must not be reported either.
    const std::string body =
        "Signals { s : 8, 0, M, A ; }\nFrames { F : 0x20, M { s, 0 ; } E : 0x10, M, 2 { } }";
    for (const std::string language : {"1.3", "J2602_3_1.0"}) {
        const auto file = read_both(header_of(language) + body);
        EXPECT_TRUE(file->errors.empty()) << language << ": " << file->errors.front()->describe();
        // The 4 is taken from the identifier 0x20, as the hint for the 2.1 file below says.
        EXPECT_EQ(file->find_frame("F")->length, 4);
        EXPECT_TRUE(file->find_frame("E")->signal_names.empty());
    }
    const auto newer = read_both(header_of("2.1") + body);
    EXPECT_EQ(test::records(*newer),
              (std::vector<Record>{
                  {7, "Frame length not given; 4 bytes taken from the identifier: F", hint}}));
}

// Generators write comments inside statements, and '/' in quoted units; files from old tools
// come in Latin-1 and with carriage returns alone.
TEST(RealWorldText, CommentsQuotesLatin1AndLineEnds) {
    // The comments stand between the arguments of a statement and before its end, so they must go
    // without taking a comma or semicolon with them. The quoted texts hold a slash, a comma and a
    // semicolon, which must stay part of the text.
    const std::string text =
        version_header("2.1") +
        "Nodes {\n Master:\n  Klima,  /* Master node name */\n  10 ms, /* Time base */\n"
        "  0.1 ms; /* Jitter */\n Slaves: A /* the one */ ;\n}\n"
        "Signal_encoding_types { E {\n logical_value, 201, \"Under/over voltage, high\" ;\n"
        " physical_value, 0, 200, 0.5, -40, \"km/h; \xB0"
        "C\" ; } }\n";
    const auto file = read_both(text);
    EXPECT_TRUE(file->errors.empty()) << file->errors.front()->describe();
    EXPECT_EQ(file->master_name, "Klima");
    EXPECT_EQ(file->time_base, 10);
    EXPECT_FLOAT_EQ(file->jitter, 0.1f);
    const Sig_Encoding& e = *file->find_encoding("E");
    // at throws when the list is empty, so a value that was not read fails the test cleanly.
    EXPECT_EQ(e.logical_values.at(0).text, "Under/over voltage, high");
    // The file is no UTF-8: it is read as Latin-1 and kept as UTF-8.
    EXPECT_EQ(e.physical_ranges.at(0).text, "km/h; \xC2\xB0"
                                            "C");
    // The kept text is converted as well, and not only the strings in the model: the single byte
    // B0 has become the pair C2 B0.
    EXPECT_NE(file->text.find("\xC2\xB0"), std::string::npos);

    // The same file with carriage returns alone: the same records on the same lines.
    std::string broken =
        version_header("2.1") + "Nodes {\n Master: M, 5, 0.1 ms ;\n Slaves: A, A ;\n}\n";
    std::string cr = broken;
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    EXPECT_EQ(test::records(*read_both(cr)), test::records(*read_both(broken)));
    EXPECT_EQ(test::errors_only(*read_both(cr)),
              (std::vector<Record>{{6, "Expression 'ms' not found"},
                                   {7, "Doubled slave names found; Argument skipped"}}));
}

} // namespace
} // namespace tarvek::ldf
