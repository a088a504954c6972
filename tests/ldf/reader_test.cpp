#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "ldf/text_encoding.h"
#include "ldf_test_util.h"

namespace tarvek::ldf {
namespace {

using test::header;
using test::read_both;
using test::Record;

// Looks through all records of the file, hints included. It suits short texts that lack most of
// the header, where hints about the missing parts stand beside the wanted record and an exact list
// would be long.
bool has(const LDF& file, const Record& wanted) {
    for (const Record& r : test::records(file))
        if (r == wanted) return true;
    return false;
}

TEST(LdfHeader, AssignmentsAndTheirMessages) {
    struct Case {
        std::string text;
        Record wanted;
    };
    const std::vector<Case> cases = {
        {"LIN_description_file x;", {1, "Error in key word"}},
        {"\nLIN_protocol_version 2.0;", {2, "Assignment false"}},
        {"LIN_protocol_version = 2.0;", {1, "Wrong format: xxx.xxxx;"}},
        // 0.0 was stored, so the checks put the standard value in its place.
        {"LIN_protocol_version = 2.0;",
         {1, "LIN_protocol_version invalid; standard value 2.0 used", Severity::hint}},
        {"LIN_language_version = \"v2\";", {1, "Expect: xxx.xxx -> Float"}},
        {"LIN_protocol_version = ;", {1, "No line end recognized"}},
        {"LIN_speed = 19.2;", {1, "Syntax LIN_speed=xx.xx kbps; wrong"}},
        {"LIN_speed = 19.2;",
         {0, "LIN_speed missing; standard value 19.2 kbps used", Severity::hint}},
        {"LIN_speed 19.2 kbps;", {1, "Assignment false"}},
        {"LIN_spe ed = 19.2 kbps;", {1, "Key-Word / Parameter wrong (spaces)"}},
        {"LIN_protocol_version = \"2. 0\";", {1, "Key-Word / Parameter wrong (spaces)"}},
    };
    for (const auto& c : cases) {
        const auto file = read_both(c.text);
        EXPECT_TRUE(has(*file, c.wanted)) << c.text << "\nwanted " << c.wanted;
    }
}

TEST(LdfHeader, ValuesAreStored) {
    const auto file = read_both("LIN_description_file;\nLIN_protocol_version = \"1.3\";\n"
                                "LIN_language_version = \"2.1\";\nLIN_speed = 10.417 kbps;\n"
                                "Nodes { Master : CEM, 5 ms, 0.2 ms ; Slaves : LSM ; }");
    EXPECT_TRUE(file->header_valid);
    EXPECT_FLOAT_EQ(file->protocol_version, 1.3f);
    EXPECT_FLOAT_EQ(file->language_version, 2.1f);
    EXPECT_FLOAT_EQ(file->speed, 10.417f);
    EXPECT_EQ(file->master_name, "CEM");
    EXPECT_EQ(file->time_base, 5);
    EXPECT_FLOAT_EQ(file->jitter, 0.2f);
    // The streamed part runs only when the check fails, so front() is not called on an empty list.
    // Hints stand in errors too, so an empty list also means that no standard value was put in.
    EXPECT_TRUE(file->errors.empty()) << file->errors.front()->describe();
}

TEST(LdfHeader, MissingHeaderGetsTheStandardValuesWithHints) {
    const auto file = read_both("Signals { }");
    // A default-built LDF supplies the expected values, so a changed standard value needs no new
    // number in the lines that use it. Missing parts count as hints, not as errors, and
    // header_valid stays true.
    const LDF standard;
    EXPECT_TRUE(file->header_valid);
    EXPECT_FLOAT_EQ(file->protocol_version, standard.protocol_version);
    EXPECT_FLOAT_EQ(file->language_version, standard.language_version);
    EXPECT_FLOAT_EQ(file->speed, standard.speed);
    EXPECT_EQ(file->master_name, standard.master_name);
    EXPECT_EQ(file->time_base, standard.time_base);
    EXPECT_FLOAT_EQ(file->jitter, standard.jitter);
    ASSERT_EQ(file->slaves.size(), 1u);
    EXPECT_EQ(file->slaves[0]->name, "Slave1");
    EXPECT_EQ(file->error_count(), 0u);
    EXPECT_EQ(file->hint_count(), 8u);
    for (const auto& e : file->errors)
        EXPECT_EQ(e->line, 0) << e->message();
}

TEST(LdfTopLevel, DynamicFrames) {
    struct Case {
        std::string text;
        std::vector<std::uint32_t> ids;
        std::vector<Record> errors; // the header takes lines 1 to 5
    };
    const std::vector<Case> cases = {
        {"dynamic_frames { 0x3C, 62, 5 }", {62, 5}, {{6, "Frame id out of range (0-59 u. 62)"}}},
        {"dynamic_frames {1,2}", {1, 2}, {}},
        {"dynamic_frames {\n 1,\n ,\n 2 }", {1, 2}, {{8, "No argument recognized"}}},
        {"dynamic_frames { 1, }", {1}, {}},
        // No '}': nothing is read, and what follows is left to the top level.
        {"dynamic_frames { 1, 2 x", {}, {{0, "Garbage at the end: 1,2x"}}},
        // A split value is reported and still converted.
        {"dynamic_frames { 1 2 }", {12}, {{6, "Key-Word / Parameter wrong (spaces)"}}},
    };
    for (const auto& c : cases) {
        const auto file = read_both(header + c.text);
        EXPECT_EQ(file->dynamic_frames, c.ids) << c.text;
        EXPECT_EQ(test::errors_only(*file), c.errors) << c.text;
    }
}

TEST(LdfTopLevel, SectionBrackets) {
    struct Case {
        std::string text;
        Record wanted;
    };
    const std::vector<Case> cases = {
        {"Nodes {\n Master : M, 5 ms, 0.1 ms ;", {2, "Bracket '}' not here"}},
        {"Nodes x { }", {1, "Bracket '{' not here"}},
        {"Signals", {1, "Bracket '{' not here"}},
        {"Diagnostic_signals {\n a : 8, 0 ; { }", {2, "Bracket '}' not here"}},
    };
    for (const auto& c : cases) {
        const auto file = read_both(c.text);
        EXPECT_TRUE(has(*file, c.wanted)) << c.text << "\nwanted " << c.wanted;
    }
}

TEST(LdfTopLevel, BothSpellingsOfTheRepresentationSection) {
    for (const std::string keyword : {"Signal_representation", "Signal_representations"}) {
        const auto file = read_both(header +
                                    "Signals { s : 8, 0, M, A ; }\n"
                                    "Signal_encoding_types { E { logical_value, 0, \"off\"; } }\n" +
                                    keyword + " { E : s ; }");
        ASSERT_EQ(file->representations.size(), 1u) << keyword;
        EXPECT_EQ(file->representations[0]->encoding, "E");
        EXPECT_EQ(file->representations[0]->signals, std::vector<std::string>{"s"});
        EXPECT_TRUE(file->errors.empty()) << keyword << ": " << file->errors.front()->describe();
    }
}

TEST(LdfTopLevel, AStrayWordHidesTheRestAsOneGarbageNote) {
    const auto file = read_both("LIN_description_file;\nFoo Nodes { Master : M, 5 ms, 0.1 ms ; }\n"
                                "Signals { s : 8, 0, M ; }");
    EXPECT_TRUE(file->signals.empty());
    EXPECT_EQ(file->master_name, "Master"); // the standard one: Nodes was never read
    const std::vector<Record> errors = test::errors_only(*file);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], (Record{0, "Garbage at the end: FooNodes{Master:M,5m"}));
    const auto short_word = read_both("LIN_description_file; xy");
    EXPECT_EQ(test::errors_only(*short_word), (std::vector<Record>{{0, "Garbage at the end: xy"}}));
}

TEST(LdfTopLevel, SplitKeywordIsReportedAndStillHandled) {
    const auto file = read_both("LIN_description_file;\nNo/**/des { Slaves : A ; }");
    EXPECT_TRUE(has(*file, {2, "Key-Word / Parameter wrong (spaces)"}));
    ASSERT_EQ(file->slaves.size(), 1u);
    EXPECT_EQ(file->slaves[0]->name, "A");
}

TEST(LdfTopLevel, SectionsInAnyOrderAndTwice) {
    // One Signals section stands before the header and one behind it; both add to the same list in
    // the order of the text. The content of Diagnostic_signals is passed over with its brackets
    // matched: x { y } raises no error and MasterReqB0 does not join the signals.
    const auto file = read_both("Signals { b : 8, 0, M, A ; }\n" + header +
                                "Signals { c : 8, 0, A, M ; }\n"
                                "Diagnostic_signals { MasterReqB0 : 8, 0 ; x { y } }\n");
    ASSERT_EQ(file->signals.size(), 2u);
    EXPECT_EQ(file->signals[0]->name, "b");
    EXPECT_EQ(file->signals[1]->name, "c");
    EXPECT_TRUE(file->errors.empty()) << file->errors.front()->describe();
}

TEST(LdfTopLevel, HeaderCommentWithTheCreatorSignature) {
    struct Case {
        std::string text;
        std::string comment;
    };
    const std::vector<Case> cases = {
        {"/* Tarvek LDF 0.1\n door module\n second line\n*/\nLIN_description_file;",
         " door module\n second line\n"},
        {"/* Tarvek LDF\r\nCRLF text\r\n*/LIN_description_file;", "CRLF text\r\n"},
        {"/* Written by hand\n door module\n*/\nLIN_description_file;", ""},
        {"/* Tarvek LDF\nx*/", ""}, // fewer than 2 characters are not kept
        {"/*Tarvek LDF\n door\n*/", ""},
    };
    for (const auto& c : cases) {
        const auto file = read_both(c.text);
        EXPECT_EQ(file->comment, c.comment) << c.text;
        EXPECT_EQ(file->error_count(), 0u) << c.text; // the comment is blank to the reader
    }
}

TEST(LdfTopLevel, LineNumbersFollowEveryKindOfLineEnd) {
    const std::string lines = "LIN_description_file;\nLIN_speed = 19.2;\nNodes x {}\n";
    std::string cr = lines;
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    std::string crlf;
    for (const char c : lines)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const auto lf_file = read_both(lines);
    const auto crlf_file = read_both(crlf);
    const auto cr_file = read_both(cr);
    // The '{' behind the refused one is left to the top level.
    const std::vector<Record> wanted = {{2, "Syntax LIN_speed=xx.xx kbps; wrong"},
                                        {3, "Bracket '{' not here"},
                                        {0, "Garbage at the end: {}"}};
    EXPECT_EQ(test::errors_only(*lf_file), wanted);
    EXPECT_EQ(test::errors_only(*crlf_file), wanted);
    // A carriage return alone ends a line as well.
    EXPECT_EQ(test::errors_only(*cr_file), wanted);
}

TEST(LdfFile, UnreadableInputGivesOneRecordThatSaysSo) {
    namespace fs = std::filesystem;
    test::TempFile empty("");
    test::TempFile locked("LIN_description_file;");
    fs::permissions(locked.path(), fs::perms::none);
    // Nobody writes to the pipe: opening it for reading would wait for ever.
    const std::string fifo = empty.dir() + "/pipe.ldf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A sparse file one byte past the limit takes no room on the disk.
    const std::string huge = empty.dir() + "/huge.ldf";
    std::ofstream(huge).close();
    fs::resize_file(huge, LDF::max_file_size + 1);
    const std::string loop = empty.dir() + "/loop.ldf";
    // The link points at itself, so opening it fails with an error of the system, whose wording is
    // part of the expected message.
    fs::create_symlink(loop, loop);
    struct Case {
        std::string path;
        std::string message;
    };
    std::vector<Case> cases = {
        {empty.dir() + "/missing.ldf", "Cannot open file: no such file"},
        {empty.dir(), "Cannot read file: it is a directory"},
        {empty.path(), "File is empty"},
        {fifo, "Cannot read file: it is a pipe"},
        {"/dev/zero", "Cannot read file: it is a device"},
        {huge, "Cannot read file: larger than 1 GB"},
        {loop, "Cannot open file: Too many levels of symbolic links"},
    };
    // Permissions do not stop the superuser.
    if (::geteuid() != 0) cases.push_back({locked.path(), "Cannot open file: Permission denied"});
    for (const auto& c : cases) {
        const LDF file(c.path, false);
        EXPECT_FALSE(file.file_read) << c.path;
        ASSERT_EQ(file.errors.size(), 1u) << c.path;
        EXPECT_EQ(file.errors[0]->message(), c.message);
        EXPECT_EQ(file.errors[0]->line, 0);
        EXPECT_FALSE(file.errors[0]->is_hint());
    }
    const auto memory = LDF::from_text("");
    EXPECT_FALSE(memory->file_read);
    EXPECT_EQ(memory->errors.size(), 1u);
}

// A NUL byte is an error on its line, once a line, and what stands behind it is read.
TEST(LdfFile, NulBytesAreErrorsAndTheRestIsRead) {
    using namespace std::string_literals;
    const std::string text = "\0LIN_description_file;\n"s + header.substr(22) +
                             "Signals { s : 8, 0\0\0, M, A ; }\n"s +
                             "Frames { F : 1, M, 1 { s, 0 ; } }\0"s;
    const auto file = read_both(text);
    EXPECT_TRUE(file->file_read);
    EXPECT_TRUE(file->header_valid);
    EXPECT_EQ(test::records(*file), (std::vector<Record>{{1, "NUL byte in the text"},
                                                         {6, "NUL byte in the text"},
                                                         {7, "NUL byte in the text"}}));
    ASSERT_EQ(file->signals.size(), 1u);
    EXPECT_EQ(file->signals[0]->publisher, "M");
    ASSERT_EQ(file->frames.size(), 1u);
    EXPECT_EQ(file->text.find('\0'), std::string::npos);
    // The stored text has no NUL but the same length, so the NULs were replaced and not removed,
    // and the bytes behind them keep their positions.
    EXPECT_EQ(file->text.size(), text.size());
}

// Where the reader steps over the first byte of a character after an error, the rest of the
// character must not reach a name or a message as broken UTF-8.
TEST(LdfFile, NamesAndMessagesStayUtf8) {
    // A digit or a letter from a to f right behind a \x escape would count as part of it, so a new
    // text needs another character or a split literal there. C3 A4 is one character of two bytes
    // and E2 82 AC one of three, while FF occurs in no valid UTF-8.
    const std::vector<std::string> texts = {
        "Nodes\xFF\xFF",
        "Nodes \xC3\xA4x { Master : M, 5 ms, 0.1 ms ; }",
        "Signals { s : 8, 0, M ; \xE2\x82\xACs : 8, 0, M ; }",
        header + "Frames { F : 1, M, 1 \xC3\xA4 { } G\xC3\xA4 : 2, M, 1 { } }",
        header + "Schedule_tables { T { MasterReq \xC3\xA4 delay 5 ms ; F\xC3\xA4 delay 5 ms ; } }",
    };
    for (const std::string& text : texts) {
        const auto file = read_both(text);
        for (const auto& e : file->errors)
            EXPECT_TRUE(is_valid_utf8(e->message())) << text << ": " << e->message();
        for (const auto& s : file->signals)
            EXPECT_TRUE(is_valid_utf8(s->name)) << text;
        for (const auto& f : file->frames)
            EXPECT_TRUE(is_valid_utf8(f->name)) << text;
        for (const auto& t : file->schedules)
            for (const auto& e : t->entries)
                for (const auto& arg : e->command->args)
                    EXPECT_TRUE(is_valid_utf8(arg)) << text;
    }
}

// Many of these texts break off inside an open bracket, list or statement. The reader has to
// return from each with at least one error; a loop that waits for a closing sign without looking
// for the end of the text would hang here.
TEST(LdfFile, BrokenTextsNeverStopTheReader) {
    const std::vector<std::string> texts = {
        "Nodes {",
        "Nodes { Master",
        "Nodes { Master :",
        "Nodes { Slaves : A,",
        "Signals { s : 8, {",
        "Signals { s : 8, { 1, 2",
        "Signals { s :",
        "Signals { s : 8, 0, M",
        "Frames { F : 1, M, 8 {",
        "Frames { F : 1, M, 8 { s, 0",
        "Frames { F :",
        "Frames { F : 1",
        "Schedule_tables { T {",
        "Schedule_tables { T { AssignNAD {",
        "Schedule_tables { T { F delay",
        "Schedule_tables { T { MasterReq",
        "Schedule_tables { T { FreeFormat { 1,",
        "Signal_encoding_types { E { logical_value,",
        "Signal_encoding_types { E { physical_value, 1",
        "Node_attributes { N { product_id = 1,",
        "Node_attributes { N { configurable_frames {",
        "Node_attributes { N { P2_min = 5",
        "composite { configuration C { N :",
        "Event_triggered_frames { E : 1,",
        "Sporadic_frames { S :",
        "Diagnostic_frames { MasterReq : 60 {",
        "Signal_groups { G : 8 { s,",
        "Diagnostic_addresses { N :",
        "dynamic_frames {",
        "LIN_speed =",
        "LIN_protocol_version",
        "LIN_description_file",
        "/*",
        "{{{{",
        "}}}}",
        ";;;;",
        ",,,,",
        "::::",
        "Nodes { } } } {",
        "Signal_representation { E : a, b",
    };
    for (const std::string& text : texts) {
        const auto file = read_both(text);
        EXPECT_GT(file->error_count(), 0u) << text;
        // Every error line lies in the text.
        const auto lines =
            static_cast<std::int32_t>(std::count(text.begin(), text.end(), '\n') + 1);
        for (const auto& e : file->errors)
            EXPECT_LE(e->line, lines) << text;
    }
}

} // namespace
} // namespace tarvek::ldf
