/*
 * Checks the sections of an LDF one by one, with two kinds of tests. The message tests put small
 * texts behind a fixed base and compare the complete list of errors; the model tests read one
 * larger text and compare what was stored. The base declares the nodes, signals and frames that a
 * section refers to, so that the listed errors come from the text under test. The expected line
 * numbers count from the start of the base, so a line added to a base shifts the expectations
 * built on it.
 */
#include <gtest/gtest.h>

#include "ldf_test_util.h"

namespace tarvek::ldf {
namespace {

using test::header;
using test::read_both;
using test::Record;

// The header without the Nodes section: the section under test starts in line 5.
const std::string no_nodes = "LIN_description_file;\nLIN_protocol_version = \"2.0\";\n"
                             "LIN_language_version = \"2.0\";\nLIN_speed = 19.2 kbps;\n";
// Header (lines 1-5), signals and frames (line 6) for the sections that refer to them;
// the section under test starts in line 7.
const std::string with_frames =
    header + "Signals { s1 : 8, 0, M, A ; s2 : 8, 0, A, M ; } Frames { F1 : 1, M, 1 { s1, 0 ; } "
             "F2 : 2, A, 1 { s2, 0 ; } MasterReqFrame : 3, M, 1 { } }\n";

// One text and the complete list of errors it must give, in order. An empty list says that the
// text is accepted, though hints may still come with it.
struct Case {
    std::string text;
    std::vector<Record> errors;
};

// Compares the whole list and not just one record, so an extra message fails the case too. Hints
// are left out. A failure prints the text without the base, and the remaining cases still run.
void expect_errors(const std::string& base, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        const auto file = read_both(base + c.text);
        EXPECT_EQ(test::errors_only(*file), c.errors) << c.text;
    }
}

TEST(NodesSection, Messages) {
    expect_errors(
        no_nodes,
        {
            {"Nodes { Master : M1, 5 ms, 0.1 ms ; Slaves : A ; }", {}},
            {"Nodes { Master : M1, 5, 0.1 ms ; Slaves : A ; }", {{5, "Expression 'ms' not found"}}},
            {"Nodes { Master : M1, 5 ms, 0.1 ; Slaves : A ; }", {{5, "Expression 'ms' not found"}}},
            {"Nodes {\n Master : M1, 5 ms, 0.1 ms ;\n Slaves : A, B, A ;\n}",
             {{7, "Doubled slave names found; Argument skipped"}}},
            {"Nodes { Master M1, 5 ms, 0.1 ms ; Slaves : A ; }", {{5, "No double point"}}},
            {"Nodes { Master : , 5 ms, 0.1 ms ; Slaves : A ; }", {{5, "False paramters"}}},
            {"Nodes { Master : M1, , 0.1 ms ; Slaves : A ; }", {{5, "False paramters"}}},
            // Without the jitter the standard one is used (a hint, not an error).
            {"Nodes { Master : M1, 5 ms ; Slaves : A ; }", {}},
            {"Nodes { Master : M1 ; Slaves : A ; }", {{5, "Count of parameters incorrect"}}},
            {"Nodes { Slaves : A,\n , B ; }", {{6, "No argument recognized"}}},
            {"Nodes { Slaves : A B ; }", {{5, "Key-Word / Parameter wrong (spaces)"}}},
            {"Nodes { Slaves : A ; x }", {{5, "Garbage at the end of the block"}}},
            {"Nodes { Slaves : A }",
             {{5, "No line end recognized"}, {5, "Garbage at the end of the block"}}},
        });
}

TEST(NodesSection, Model) {
    // The text has two faults on purpose: the time base lacks its unit and A is named twice. The 5
    // is stored all the same, the jitter behind it is read, and the second A is dropped without
    // losing B.
    const auto file =
        read_both(no_nodes + "Nodes { Master : M1, 5, 0.25 ms ; Slaves : A, B, A ; }");
    EXPECT_EQ(file->master_name, "M1");
    EXPECT_EQ(file->time_base, 5);
    EXPECT_FLOAT_EQ(file->jitter, 0.25f);
    ASSERT_EQ(file->slaves.size(), 2u);
    EXPECT_EQ(file->slaves[0]->name, "A");
    EXPECT_EQ(file->slaves[1]->name, "B");
    EXPECT_TRUE(file->has_slave("B"));
    EXPECT_FALSE(file->has_slave("b"));
}

TEST(SignalsSection, Messages) {
    // The subscribers may be missing, as in s : 4, 3, M, but the publisher may not. Start values
    // in brackets need a comma behind them and no empty item among them. A second signal of the
    // same name is reported in its own line, here 7, even if its size differs. One wrong
    // character, the * case, gives two messages, while the blank in s 1 gives one.
    expect_errors(
        header,
        {
            {"Signals { s1 : 16, { 1, 2 }, M, A ; }", {}},
            {"Signals { s : 4, 3, M, A, B ; }", {}},
            {"Signals { s : 4, 3, M ; }", {}},
            {"Signals { s : 4, 3 ; }", {{6, "Count of parameters incorrect"}}},
            {"Signals { s : 4, 1, M, A ;\n s : 2, 0, M ; }", {{7, "Identical slaves found"}}},
            {"Signals { s : 4, 1, M, , A ; }", {{6, "No argument recognized"}}},
            {"Signals { s : , 1, M ; }", {{6, "No argument recognized"}}},
            {"Signals { s : 4, 1, M, A }",
             {{6, "No line end recognized"}, {6, "Garbage at the end of the block"}}},
            {"Signals { s : 16, { 1, 2 } M ; }", {{6, "False paramters"}}},
            {"Signals { s : 16, { 1, , 2 }, M ; }", {{6, "No argument recognized"}}},
            {"Signals { s 1 : 4, 1, M ; }", {{6, "Key-Word / Parameter wrong (spaces)"}}},
            {"Signals { s : 4, 1, M ; x }", {{6, "Garbage at the end of the block"}}},
            {"Signals { : 4, 1, M ; }", {{6, "False paramters"}}},
            {"Signals { s : 4, 1, M*, A ; }",
             {{6, "Invalid signs in expression"}, {6, "No argument recognized"}}},
        });
}

TEST(SignalsSection, Model) {
    const auto file = read_both(header + "Signals {\n s1 : 16, { 1, 0x2 }, M, A ;\n"
                                         " s2 : 4, 3, M, A, B ;\n s2 : 2, 0, A ; }");
    ASSERT_EQ(file->signals.size(), 2u);
    const Signal& array = *file->signals[0];
    EXPECT_EQ(array.name, "s1");
    EXPECT_EQ(array.size, 16u);
    EXPECT_TRUE(array.is_array);
    // Hex and decimal may be mixed: 0x2 becomes 2. A scalar uses the same list with one element,
    // as s2 shows below, and is_array tells which form the text had.
    EXPECT_EQ(test::as_vector(array.init_values), (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(array.publisher, "M");
    EXPECT_EQ(test::as_vector(array.subscribers), std::vector<std::string>{"A"});
    EXPECT_EQ(array.line, 7);
    const Signal& scalar = *file->find_signal("s2"); // the first of that name
    EXPECT_EQ(scalar.size, 4u);
    EXPECT_FALSE(scalar.is_array);
    EXPECT_EQ(test::as_vector(scalar.init_values), std::vector<std::uint16_t>{3});
    EXPECT_EQ(test::as_vector(scalar.subscribers), (std::vector<std::string>{"A", "B"}));
}

TEST(FramesSection, Messages) {
    const std::string signals = header + "Signals { s1 : 8, 0, M, A ; s2 : 8, 0, M, A ; }\n";
    expect_errors(
        signals,
        {
            {"Frames { F1 : 0x10, M, 2 { s1, 0 ; s2, 8 ; } }", {}},
            {"Frames { F1 : 1x, M, 2 { } }", {{7, "Illegal signs in argument (Number)"}}},
            {"Frames { F1 : , M, 2 { } }", {{7, "Illegal signs in argument (Number)"}}},
            {"Frames { F1 : 1, M, 1 { }\n F1 : 2, M, 1 { } }", {{8, "Frame already defined"}}},
            {"Frames { F1 : 1, M, 2 {\n s1, 0 ;\n s1, 8 ; } }", {{9, "Signal already here"}}},
            {"Frames { F1 : 1, M, 2 { , 0 ; } }", {{7, "False paramters"}}},
            {"Frames { F1 : 1, M, 2 { s1, ; } }", {{7, "False paramters"}}},
            {"Frames { F1 : 1, M, 2 { s1, 0 ; x } }", {{7, "Garbage at the end of the block"}}},
            // The length is read up to the '{' with the extra comma in it, and gives 0.
            {"Frames { F1 : 1, M, , 2 { } }",
             {{7, "False paramters"}, {7, "Frame length out of range (1-8): F1"}}},
            {"Frames { F1 : 1, , 2 { } }", {{7, "False paramters"}}},
            {"Frames { F1 : 1, M, 2 { } x }", {{7, "Garbage at the end of the block"}}},
            {"Frames { F 1 : 1, M, 2 { } }",
             {{7, "Key-Word / Parameter wrong (spaces)"}, {7, "False paramters"}}},
            {"Frames { F1 : 1, M, 2 { s 1, 0 ; } }", {{7, "Key-Word / Parameter wrong (spaces)"}}},
        });
}

TEST(FramesSection, Model) {
    const auto file =
        read_both(header + "Signals { a : 8, 0, M, A ; b : 4, 0, M, A ; c : 4, 0, M, A ; }\n"
                           "Frames { F1 : 0x10, M, 2 { a, 8 ; b, 0 ; c, 4 ; } "
                           "Old : 0x30, A { } }");
    ASSERT_EQ(file->frames.size(), 2u);
    const Frame& frame = *file->frames[0];
    EXPECT_EQ(frame.name, "F1");
    EXPECT_EQ(frame.id, 16);
    EXPECT_EQ(frame.publisher, "M");
    EXPECT_EQ(frame.length, 2);
    // The checks order the signals by offset.
    EXPECT_EQ(test::as_vector(frame.signal_names), (std::vector<std::string>{"b", "c", "a"}));
    // Names and offsets are two lists that belong together by index, so sorting must move both:
    // the text gives a, b, c with 8, 0, 4, and b, c, a must come out with 0, 4, 8. Sorting one
    // list alone would put signals at the wrong bits.
    EXPECT_EQ(test::as_vector(frame.signal_offsets), (std::vector<std::uint32_t>{0, 4, 8}));
    // The LIN 1.3 header without a length: the identifier gives it.
    const Frame& old = *file->find_frame("Old");
    // length_given keeps the fact that the text had no length, although length itself is filled
    // in. In LIN 1.3 bits 4 and 5 of the identifier give the size; both are set in 0x30, which
    // means 8 bytes.
    EXPECT_FALSE(old.length_given());
    EXPECT_EQ(old.length, 8);
    EXPECT_EQ(old.publisher, "A");
    EXPECT_EQ(
        test::records(*file),
        (std::vector<Record>{{7, "Frame length not given; 8 bytes taken from the identifier: Old",
                              Severity::hint}}));
}

TEST(ScheduleSection, Messages) {
    expect_errors(
        with_frames,
        {
            {"Schedule_tables { Normal { F1 delay 10 ms ; MasterReq delay 20 ms ; } }", {}},
            {"Schedule_tables { T { AssignFrameId { A, F1, F2 } delay 20 ms ; } }",
             {{7, "Number of arguments false"}}},
            {"Schedule_tables { T { FreeFormat { 1, 2, 3, 4, 5, 6, 7, 8 } delay 10 ms ; } }", {}},
            {"Schedule_tables { T { FreeFormat { 1, 2, 3, 4, 5, 6, 7 } delay 10 ms ; } }",
             {{7, "Number of arguments false"}}},
            {"Schedule_tables { T { FreeFormat { 1, 2, 3, 4, 5, 6, 7, x } delay 10 ms ; } }",
             {{7, "Illegal signs in argument (Number)"}}},
            {"Schedule_tables { T { MasterReq 10 ms ; } }", {{7, "Delay keyword not found"}}},
            {"Schedule_tables { T { MasterReq delay 10 ; } }", {{7, "ms keyword not found"}}},
            {"Schedule_tables { T { SlaveResp delay ms ; } }", {{7, "No delay parameter found"}}},
            {"Schedule_tables { T { SlaveResp ; } }", {{7, "Delay keyword not found"}}},
            {"Schedule_tables { T {\n MasterReq delay 10 ms\n } }",
             {{8, "No line end recognized"}}},
            {"Schedule_tables { T { F1 delay 10 ms ; }\n T { F2 delay 10 ms ; } }",
             {{8, "Node obviously doubled"}}},
            {"Schedule_tables { T { F1 delay ms ; } }", {{7, "Delay in ms (xxxx ms) not found"}}},
            {"Schedule_tables { T { F1 delay 10 ; } }", {{7, "Delay in ms (xxxx ms) not found"}}},
            {"Schedule_tables { T { F1 10 ms ; } }", {{7, "Delay keyword not found"}}},
            {"Schedule_tables { T { F 1 delay 10 ms ; } }",
             {{7, "Key-Word / Parameter wrong (spaces)"}}},
            {"Schedule_tables { T { AssignFrameId A, F1 delay 10 ms ; } }",
             {{7, "Assignment false"}}},
            {"Schedule_tables { T { AssignFrameId { A, } delay 10 ms ; } }",
             {{7, "No argument recognized"}}},
            {"Schedule_tables { T { AssignFrameId { A, F1 } 10 ms ; } }",
             {{7, "Delay keyword not found"}}},
            {"Schedule_tables { { F1 delay 10 ms ; } }", {{7, "False paramters"}}},
            {"Schedule_tables { T { F1 delay 10 ms ; } x }",
             {{7, "Garbage at the end of the block"}}},
            {"Schedule_tables { T { F1 delay 10 ms ; x } }",
             {{7, "Garbage at the end of the block"}}},
            {"Schedule_tables { T { AssignNAD { A } delay 10 ms ; AssignNAD { 1, 2, 3, 4 } delay 5 "
             "ms ; } }",
             {}},
            {"Schedule_tables { T { AssignNAD { 1, 2 } delay 5 ms ; } }",
             {{7, "Number of arguments false"}}},
        });
}

TEST(ScheduleSection, Model) {
    const auto file = read_both(
        with_frames +
        "Schedule_tables {\n Normal { F1 delay 10 ms ; MasterReq delay 20 ms ; }\n"
        " Cmd { MasterReqFrame delay 5 ms ; SlaveResp delay 6 ms ; AssignFrameId { A, F2 } delay 7 "
        "ms ;\n"
        "  UnassignFrameId { B, F1 } delay 8 ms ; AssignNAD { 0x7F, 0x1E, 1, 2 } delay 9 ms ;\n"
        "  AssignNAD { A } delay 9 ms ; FreeFormat { 0x3C, 1, 2, 3, 4, 5, 6, 0xFF } delay 10 ms ; "
        "}\n"
        " Normal { F2 delay 1 ms ; }\n}");
    ASSERT_EQ(file->schedules.size(), 2u); // the repeated "Normal" is not kept
    const Schedule& normal = *file->schedules[0];
    EXPECT_EQ(normal.name, "Normal");
    ASSERT_EQ(normal.entries.size(), 2u);
    EXPECT_EQ(normal.entries[0]->delay, 10);
    EXPECT_EQ(normal.entries[0]->kind, entry_kind::normal_frame);
    // kind and the class behind command must agree. The cast to a reference throws std::bad_cast
    // on a wrong class, which fails the test instead of reading a foreign object.
    EXPECT_EQ(dynamic_cast<const NormalFrame&>(*normal.entries[0]->command).frame, "F1");
    EXPECT_EQ(normal.entries[1]->delay, 20);
    EXPECT_EQ(normal.entries[1]->kind, entry_kind::master_req);
    EXPECT_EQ(normal.total_delay(), 30);

    const Schedule& cmd = *file->find_schedule("Cmd");
    ASSERT_EQ(cmd.entries.size(), 7u);
    const std::vector<std::int32_t> kinds = {entry_kind::normal_frame, entry_kind::slave_resp,
                                             entry_kind::assign_fid,   entry_kind::unassign_fid,
                                             entry_kind::assign_nad,   entry_kind::assign_nad,
                                             entry_kind::free_format};
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(cmd.entries[i]->kind, kinds[i]) << i;
    // MasterReqFrame begins with the keyword MasterReq but is a declared frame, so the whole word
    // has to be compared before an entry counts as a command.
    EXPECT_EQ(dynamic_cast<const NormalFrame&>(*cmd.entries[0]->command).frame, "MasterReqFrame");
    const auto& assign = dynamic_cast<const AssignFID&>(*cmd.entries[2]->command);
    EXPECT_EQ(assign.node, "A");
    EXPECT_EQ(assign.frame, "F2");
    EXPECT_EQ(dynamic_cast<const UnassignFID&>(*cmd.entries[3]->command).frame, "F1");
    const auto& nad = dynamic_cast<const AssignNAD&>(*cmd.entries[4]->command);
    // AssignNAD has two forms: four numbers fill values, while a single name fills node, as the
    // next entry shows.
    EXPECT_EQ(nad.values, (std::array<std::int32_t, 4>{0x7F, 0x1E, 1, 2}));
    EXPECT_EQ(dynamic_cast<const AssignNAD&>(*cmd.entries[5]->command).node, "A");
    const auto& data = dynamic_cast<const FreeFormat&>(*cmd.entries[6]->command);
    EXPECT_EQ(data.data, (std::array<std::int32_t, 8>{0x3C, 1, 2, 3, 4, 5, 6, 0xFF}));
    // args keeps the argument as written beside the converted number: the first is still the text
    // 0x3C, while data holds 60.
    EXPECT_EQ(data.args.front(), "0x3C");
    EXPECT_EQ(cmd.entries[6]->line, 11);
    EXPECT_EQ(test::errors_only(*file), (std::vector<Record>{{12, "Node obviously doubled"}}));
}

TEST(OtherSections, Messages) {
    // No text here has a line break, so the expected line is 7 throughout. F9 and s9 are declared
    // nowhere. An empty E { } comes first in several cases so that the encoding is found and the
    // tested error stands alone. MasterReq needs the id 0x3C and is refused with 0x3D; Other has
    // the right id, 60, so its message is about the name. A logical value or a physical range may
    // lack its text, but a range of two numbers is too short.
    expect_errors(
        with_frames,
        {
            {"Diagnostic_addresses { A : 1 ; B : 0x02 ; }", {}},
            {"Diagnostic_addresses { A : x ; }", {{7, "Illegal signs in argument (Number)"}}},
            {"Diagnostic_addresses { A : 1 ; A : 2 ; }", {{7, "Diagnostic address doubled"}}},
            {"Diagnostic_addresses { A : ; }", {{7, "No argument recognized"}}},
            {"Event_triggered_frames { E : 0x3A, F1, F2 ; }", {}},
            {"Event_triggered_frames { E : 0x3A ; }", {{7, "Count of parameters incorrect"}}},
            {"Event_triggered_frames { E : X, F1 ; }", {{7, "Illegal signs in argument (Number)"}}},
            {"Event_triggered_frames { E : 0x3A, F9 ; }", {{7, "Frame not declared: F9"}}},
            {"Sporadic_frames { S : F1, F2 ; }", {}},
            {"Sporadic_frames { S : F1 ; S : F2 ; }", {{7, "Frame already defined"}}},
            {"Diagnostic_frames { MasterReq : 0x3C { MasterReqB0, 0 ; MasterReqB1, 8 ; }"
             " SlaveResp : 0x3D { SlaveRespB0, 0 ; } }",
             {}},
            {"Diagnostic_frames { MasterReq : 0x3D { } }", {{7, "Diagnostic frame id wrong"}}},
            {"Diagnostic_frames { Other : 60 { } }", {{7, "False paramters"}}},
            {"Signal_groups { G : 16 { s1, 0 ; s2, 8 ; } }", {}},
            {"Signal_groups { G : 16 { s9, 0 ; } }", {{7, "Signal not declared: s9"}}},
            {"Signal_groups { G : 16 { } G : 8 { } }", {{7, "Signal group already defined"}}},
            {"Signal_encoding_types { E { logical_value, 0, \"off\" ; logical_value, 1 ;"
             " physical_value, 2, 254, 0.5, -40, \"deg C\" ; physical_value, 0, 1, 1, 0 ;"
             " bcd_value ; ascii_value ; } }",
             {}},
            {"Signal_encoding_types { E { logical_value, 1, off ; } }", {{7, "No ticks"}}},
            {"Signal_encoding_types { E { logical_value, x, \"off\" ; } }",
             {{7, "Illegal signs in argument (Number)"}}},
            {"Signal_encoding_types { E { physical_value, 1, 2 ; } }",
             {{7, "Count of parameters incorrect"}}},
            {"Signal_encoding_types { E { physical_value, 1, 2, x, 0 ; } }",
             {{7, "Illegal signs in argument (Number)"}}},
            {"Signal_encoding_types { E { foo_value, 1 ; } }", {{7, "Unknown encoding value"}}},
            {"Signal_encoding_types { E { } E { } }", {{7, "Encoding already defined"}}},
            {"Signal_representation { E : s1 ; }", {{7, "Encoding not declared: E"}}},
            {"Signal_encoding_types { E { } } Signal_representation { E : s1 ; E : s2 ; }",
             {{7, "Signal Rep. doubled"}}},
            {"Signal_encoding_types { E { } } Signal_representation { E : s1, , s2 ; }",
             {{7, "No argument recognized"}}},
            {"Signal_encoding_types { E { } } Signal_representation { : s1 ; }",
             {{7, "False paramters"}}},
            {"Signal_encoding_types { E { } } Signal_representation { E : s9 ; }",
             {{7, "Signal not declared: s9"}}},
        });
}

TEST(NodeAttributesSection, Messages) {
    // The first two cases show the accepted forms: the protocol with and without quotes, and
    // configurable frames with and without a number. product_id takes two or three numbers, so one
    // and four are refused, and P2_min needs its ms. Nodes, frames and signals must be declared in
    // the base, so X, F9 and s9 give a message each. An attribute block may be empty.
    expect_errors(
        with_frames,
        {
            {"Node_attributes { A { LIN_protocol = \"2.0\" ; configured_NAD = 0x10 ;"
             " product_id = 0x1E, 0x1, 2 ; response_error = s2 ; P2_min = 50 ms ; ST_min = 10 ms ;"
             " configurable_frames { F1 = 0x10 ; F2 = 0x11 ; } } }",
             {}},
            {"Node_attributes { B { LIN_protocol = 2.0 ; initial_NAD = 0x11 ; configured_NAD = "
             "0x12 ;"
             " product_id = 0x1E, 0x1 ; N_As_timeout = 1000 ms ; N_Cr_timeout = 1000 ms ;"
             " fault_state_signals = s1, s2 ; configurable_frames { F1 ; F2 ; } } }",
             {}},
            {"Node_attributes { A { LIN_protocol = \"2.2\" ; } }", {{7, "Unknown LIN protocol"}}},
            {"Node_attributes { A { product_id = 1, 2, 3, 4 ; } }",
             {{7, "Count of parameters incorrect"}}},
            {"Node_attributes { A { product_id = 1 ; } }", {{7, "Count of parameters incorrect"}}},
            {"Node_attributes { A { product_id = 1, y ; } }",
             {{7, "Illegal signs in argument (Number)"}}},
            {"Node_attributes { A { foo = 1 ; } }", {{7, "Unknown node attribute"}}},
            {"Node_attributes { A { P2_min = 50 ; } }", {{7, "Expression 'ms' not found"}}},
            {"Node_attributes { A { } A { } }", {{7, "Node obviously doubled"}}},
            {"Node_attributes { X { } }", {{7, "Node not declared: X"}}},
            {"Node_attributes { A { response_error = s9 ; } }", {{7, "Signal not declared: s9"}}},
            {"Node_attributes { A { configurable_frames { F9 = 1 ; } } }",
             {{7, "Frame not declared: F9"}}},
            {"Node_attributes { A { configurable_frames { F1 = x ; } } }",
             {{7, "Illegal signs in argument (Number)"}}},
            {"Node_attributes { A { configured_NAD = ; } }", {{7, "No argument recognized"}}},
            {"Node_attributes { A { x } }", {{7, "Garbage at the end of the block"}}},
        });
}

TEST(NodeAttributesSection, Model) {
    // A and B give different attributes, so that both read values and filled-in ones are seen. A
    // composite block stands once inside Node_attributes and once at the top level. l1, l2 and l3
    // are declared nowhere, and the empty list of records below shows that this is no error.
    const auto file = read_both(
        with_frames +
        "Node_attributes {\n A { LIN_protocol = \"1.3\" ; configured_NAD = 0x10 ;"
        " product_id = 0x1E, 0x1, 2 ; response_error = s2 ; P2_min = 50 ms ; ST_min = 10 ms ;\n"
        " configurable_frames { F1 = 0x10 ; F2 = 0x11 ; } }\n"
        " B { initial_NAD = 0x11 ; N_As_timeout = 1000 ms ; fault_state_signals = s1, s2 ;"
        " configurable_frames { F1 ; } }\n"
        " composite { configuration C1 { A : l1, l2 ; } }\n}\n"
        "composite { configuration C2 { B : l3 ; } }");
    EXPECT_TRUE(file->errors.empty()) << file->errors.front()->describe();
    ASSERT_EQ(file->node_attributes.size(), 2u);
    const NodeAtt& a = *file->find_node_attributes("A");
    EXPECT_EQ(a.protocol, "1.3");
    EXPECT_EQ(a.configured_nad, 0x10);
    EXPECT_EQ(a.supplier_id, 0x1E);
    EXPECT_EQ(a.function_id, 1);
    EXPECT_EQ(a.variant, 2);
    EXPECT_EQ(a.response_error, "s2");
    EXPECT_EQ(a.p2_min, 50);
    EXPECT_EQ(a.st_min, 10);
    ASSERT_EQ(a.configurable_frames.size(), 2u);
    EXPECT_EQ(a.configurable_frames[1].frame, "F2");
    EXPECT_EQ(a.configurable_frames[1].message_id, 0x11);
    EXPECT_EQ(a.configurable_frames[1].line, 9);
    const NodeAtt& b = *file->find_node_attributes("B");
    // B gives neither a protocol nor a configured_NAD and ends up with 2.0 and 127. Its
    // initial_NAD of 0x11 stays in its own field and does not take the place of the configured
    // one.
    EXPECT_EQ(b.protocol, "2.0");
    EXPECT_EQ(b.configured_nad, 127);
    EXPECT_EQ(b.initial_nad, 0x11);
    EXPECT_EQ(b.n_as_timeout, 1000);
    EXPECT_EQ(b.fault_state_signals, (std::vector<std::string>{"s1", "s2"}));
    ASSERT_EQ(b.configurable_frames.size(), 1u);
    // The value -1 marks a frame listed by name alone, in contrast to F1 = 0x10 in A.
    EXPECT_EQ(b.configurable_frames[0].message_id, -1);
    // Both places feed one list in the order of the text, so C1 from inside Node_attributes comes
    // before C2.
    ASSERT_EQ(file->compositions.size(), 2u);
    EXPECT_EQ(file->compositions[0]->name, "C1");
    ASSERT_EQ(file->compositions[0]->nodes.size(), 1u);
    EXPECT_EQ(file->compositions[0]->nodes[0].logical_nodes,
              (std::vector<std::string>{"l1", "l2"}));
    EXPECT_EQ(file->compositions[1]->name, "C2");
}

TEST(OtherSections, Model) {
    // Two lists are out of order on purpose: MasterReqB1 with offset 8 stands before MasterReqB0
    // with 0, and S names F2 before F1. The signals must come out sorted by offset, the frames as
    // written.
    const auto file = read_both(
        with_frames + "Diagnostic_addresses { A : 1 ; B : 0x02 ; }\n"
                      "Event_triggered_frames { E : 0x3A, F1, F2 ; }\n"
                      "Sporadic_frames { S : F2, F1 ; }\n"
                      "Diagnostic_frames { MasterReq : 0x3C { MasterReqB1, 8 ; MasterReqB0, 0 ; }"
                      " SlaveResp : 0x3D { SlaveRespB0, 0 ; } }\n"
                      "Signal_groups { G : 16 { s1, 0 ; s2, 8 ; } }\n"
                      "Signal_encoding_types { E { logical_value, 0, \"off\" ; logical_value, 1 ;"
                      " physical_value, 2, 254, 0.5, -40, \"deg C\" ; bcd_value ; ascii_value ; "
                      "ascii_value ; } }\n"
                      "Signal_representation { E : s1, s2 ; }");
    EXPECT_TRUE(file->errors.empty()) << file->errors.front()->describe();
    ASSERT_EQ(file->diag_addresses.size(), 2u);
    EXPECT_EQ(file->diag_addresses[1]->node, "B");
    EXPECT_EQ(file->diag_addresses[1]->nad, 2u);
    const ETFrame& et = *file->find_event_frame("E");
    EXPECT_EQ(et.id, 0x3A);
    EXPECT_EQ(et.frames, (std::vector<std::string>{"F1", "F2"}));
    EXPECT_EQ(file->find_sporadic_frame("S")->frames, (std::vector<std::string>{"F2", "F1"}));
    // The signals of the diagnostic frames are not declared in a Signals section, yet the check of
    // the records above shows that nothing is reported for them.
    EXPECT_EQ(test::as_vector(file->master_request->signal_names),
              (std::vector<std::string>{"MasterReqB0", "MasterReqB1"}));
    EXPECT_EQ(test::as_vector(file->slave_response->signal_offsets), std::vector<std::uint32_t>{0});
    ASSERT_EQ(file->signal_groups.size(), 1u);
    EXPECT_EQ(file->signal_groups[0]->name, "G");
    EXPECT_EQ(file->signal_groups[0]->size, 16u);
    EXPECT_EQ(test::as_vector(file->signal_groups[0]->signal_names),
              (std::vector<std::string>{"s1", "s2"}));
    const Sig_Encoding& e = *file->find_encoding("E");
    ASSERT_EQ(e.logical_values.size(), 2u);
    EXPECT_EQ(e.logical_values[0].text, "off");
    EXPECT_EQ(e.logical_values[1].value, 1);
    EXPECT_EQ(e.logical_values[1].text, "");
    ASSERT_EQ(e.physical_ranges.size(), 1u);
    EXPECT_EQ(e.physical_ranges[0].min, 2);
    EXPECT_EQ(e.physical_ranges[0].max, 254);
    EXPECT_FLOAT_EQ(e.physical_ranges[0].scale, 0.5f);
    EXPECT_FLOAT_EQ(e.physical_ranges[0].offset, -40.0f);
    EXPECT_EQ(e.physical_ranges[0].text, "deg C");
    // bcd_value and ascii_value carry no numbers, so they are counted and not stored as entries.
    // The repeated ascii_value gives 2 and no record.
    EXPECT_EQ(e.bcd_count, 1);
    EXPECT_EQ(e.ascii_count, 2);
    EXPECT_EQ(file->representations[0]->signals, (std::vector<std::string>{"s1", "s2"}));
}

} // namespace
} // namespace tarvek::ldf
