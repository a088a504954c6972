#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string_view>

#include "ldf/parser.h"

namespace tarvek::ldf {
namespace {

std::unique_ptr<Parser> make(const std::string& text, bool line_strict = false) {
    auto p = std::make_unique<Parser>(line_strict);
    p->set_text(text);
    return p;
}

std::vector<std::string> messages(const Parser& p) {
    std::vector<std::string> out;
    for (const auto& e : p.errors)
        out.emplace_back(e->message());
    return out;
}

TEST(ParserSkip, AtBlankSkipsBlanksAndComments) {
    struct Case {
        std::string text;
        bool blank;
        std::size_t pos_after;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"ab", false, 0, {}},
        {" a", true, 0, {}},
        {"\ta", true, 0, {}},
        {"\na", true, 0, {}},
        {"\ra", true, 0, {}},
        {"/", true, 0, {}},                  // a '/' as the last character
        {"// c\nx", true, 4, {}},            // onto the line feed
        {"// c", true, 3, {}},               // to the end of the text
        {"/* c */x", true, 6, {}},           // onto the closing '/'
        {"/* c */", true, 5, {}},            // "*/" ends the text: on the '*'
        {"/x", false, 0, {"Comment false"}}, // the caller takes the '/' as it is
        {"/* open", true, 6, {"Comment not closed"}},
    };
    for (const auto& c : cases) {
        auto p = make(c.text);
        std::size_t pos = 0;
        EXPECT_EQ(p->at_blank(pos), c.blank) << c.text;
        EXPECT_EQ(pos, c.pos_after) << c.text;
        EXPECT_EQ(messages(*p), c.errors) << c.text;
    }
}

TEST(ParserSkip, ExpectBraceSkipsBlanksAndComments) {
    struct Case {
        std::string text;
        bool open; // expect_open_brace, else expect_close_brace
        bool found;
        std::size_t pos_after;
    };
    const std::vector<Case> cases = {
        {"N {x", true, true, 3}, // one past the brace
        {"N {", true, true, 2},  // stays on a brace that ends the text
        {"N /*c*/ {x", true, true, 9}, {"N\n// c\n{ ", true, true, 8},
        {"N x{", true, false, 2}, // on the other character
        {"N   ", true, false, 4}, // the end of the text
        {"; }x", false, true, 3},      {"; x}", false, false, 2},
    };
    for (const auto& c : cases) {
        auto p = make(c.text);
        std::size_t pos = 0;
        EXPECT_EQ(c.open ? p->expect_open_brace(pos) : p->expect_close_brace(pos), c.found)
            << c.text;
        EXPECT_EQ(pos, c.pos_after) << c.text;
    }
    auto p = make("N /x {");
    std::size_t pos = 0;
    EXPECT_FALSE(p->expect_open_brace(pos));
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(messages(*p), std::vector<std::string>{"Comment false"});
}

TEST(ParserSkip, ExpectColonAndEqualsSkipLineBreaksOnlyWhenNotStrict) {
    struct Case {
        std::string text;
        bool strict;
        bool colon; // expect_colon, else expect_equals
        bool found;
        std::size_t pos_after;
    };
    const std::vector<Case> cases = {
        {"M : x", false, true, true, 2},
        {"M\n: x", false, true, true, 2},
        {"M\n: x", true, true, false, 1},
        {"M x:", false, true, false, 2},
        // A comment stands where a blank may stand.
        {"M /*c*/:", false, true, true, 7},
        {"V // c\n= 1", false, false, true, 7},
        {"V // c\n= 1", true, false, false, 6},
        {"M /x:", false, true, false, 2},
        {"V \t= 1", false, false, true, 3},
        {"V : 1", false, false, false, 2},
    };
    for (const auto& c : cases) {
        auto p = make(c.text, c.strict);
        std::size_t pos = 0;
        EXPECT_EQ(c.colon ? p->expect_colon(pos) : p->expect_equals(pos), c.found) << c.text;
        EXPECT_EQ(pos, c.pos_after) << c.text;
    }
}

TEST(ParserCount, CommasBeforeTheTerminator) {
    struct Case {
        std::string text;
        char terminator;
        bool strict;
        std::int32_t count;
    };
    const std::vector<Case> cases = {
        {"a,b,c;", ';', false, 2}, {",a;", ';', false, 1}, // the count starts at pos
        {"a,b", ';', false, -1},   {"a,\nb;", ';', false, 1}, {"a,\nb;", ';', true, -1},
        {"a,b}", '}', false, 1},   {"a,b;}", '}', false, 1},  {"a,b{", '{', false, 1},
        {"{", '{', false, 0},
    };
    for (const auto& c : cases) {
        auto p = make(c.text, c.strict);
        const std::int32_t got = c.terminator == ';'   ? p->count_to_semicolon(0)
                                 : c.terminator == '}' ? p->count_to_close(0)
                                                       : p->count_to_open(0);
        EXPECT_EQ(got, c.count) << c.text;
    }
}

TEST(ParserCount, RepeatedCountsAgreeWithAFreshScanInAnyOrder) {
    const std::string text = "a,b,c;x,y;z";
    auto p = make(text);
    const std::vector<std::pair<std::size_t, std::int32_t>> queries = {
        {0, 2}, {1, 2}, {2, 1}, {5, 0}, {6, 1}, {9, 0}, {0, 2}, {10, -1}, {3, 1}, {11, -1}};
    for (const auto& [pos, count] : queries) {
        EXPECT_EQ(p->count_to_semicolon(pos), count) << pos;
        EXPECT_EQ(make(text)->count_to_semicolon(pos), count) << pos;
    }
}

TEST(ParserRead, ReadItemAndItsRelatives) {
    enum Op { item_strict, item_wide, statement, to_close, word_to_open, closed, raw, plain };
    struct Case {
        Op op;
        std::string text;
        bool strict;
        std::string result;
        std::size_t pos_after;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {item_strict, ",a b ,x", false, "ab", 5, {}},
        {item_strict, ",a*b,", false, "", 4, {"Invalid signs in expression"}},
        {item_strict, ",a\nb,", false, "ab", 4, {}},
        {item_strict, ",a\nb,", true, "", 2, {}},
        {item_strict, ",ab", false, "", 3, {}},
        {item_strict, ",a+b,", false, "", 4, {"Invalid signs in expression"}},
        // One word between blanks, and the forms next to it that are no such word.
        {item_strict, ", \t ab \t ,", false, "ab", 9, {}},
        {item_strict, ",\n ab\r\n,", false, "ab", 7, {}},
        {item_strict, ",ab\n,", true, "", 3, {}},
        {item_strict, ",\nab,", true, "", 1, {}},
        {item_strict, ", ,", false, "", 2, {}},
        {item_strict, ", ab", false, "", 4, {}},
        {item_strict, ", a/*c*/b ,", false, "ab", 10, {}},
        {statement, ": a_1.5-x ;", false, "a_1.5-x", 10, {}},
        {to_close, ",a\n}", true, "", 2, {}},
        {item_wide, ",a+b{}", false, "", 6, {}},
        {item_wide, ",a+{b},", false, "a+{b}", 6, {}},
        {statement, ":x y;", false, "xy", 4, {}},
        {statement, ":x,y;", false, "", 4, {"Invalid signs in expression"}},
        {to_close, ",a }", false, "a", 3, {}},
        {word_to_open, " 8 /*c*/ {", false, "8", 9, {}},
        {word_to_open, " x", false, "", 2, {}},
        {word_to_open, " a/", false, "", 3, {}},
        {closed, "={ a b }x", false, "{ab}", 8, {}},
        {closed, "={a\n}", false, "", 3, {}},
        {raw, " delay 10 ms ;", false, "delay10ms", 13, {}},
        {raw, " delay*1 ;", false, "delay*1", 9, {}},
        {raw, " delay\n10 ms;", false, "", 6, {}},
        {plain, "= a b ;", false, " a b ", 6, {}},
        {plain, "= a\n;", false, "", 3, {}},
        {plain, "= a", false, "", 3, {}},
    };
    for (const auto& c : cases) {
        auto p = make(c.text, c.strict);
        std::size_t pos = 0;
        std::string got;
        switch (c.op) {
        case item_strict:
            got = p->read_item(pos, true);
            break;
        case item_wide:
            got = p->read_item(pos, false);
            break;
        case statement:
            got = p->read_statement(pos);
            break;
        case to_close:
            got = p->read_to_close(pos);
            break;
        case word_to_open:
            got = p->read_word_to_open(pos);
            break;
        case closed:
            got = p->read_closed_value(pos);
            break;
        case raw:
            got = p->read_raw_to_semicolon(pos);
            break;
        case plain:
            got = p->read_text_to_semicolon(pos);
            break;
        }
        EXPECT_EQ(got, c.result) << c.text;
        EXPECT_EQ(pos, c.pos_after) << c.text;
        EXPECT_EQ(messages(*p), c.errors) << c.text;
    }
}

// A comment stands wherever a blank may stand, in every reading and counting operation;
// inside a quoted text a '/' is text and ',' ';' '{' '}' end nothing.
TEST(ParserRead, CommentsAreBlanksAndQuotedTextIsText) {
    enum Op { item, statement, to_close, word_to_open, raw, plain, unit_ms };
    struct Case {
        Op op;
        std::string text;
        std::string result;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {item, ":Klima, /* Master node name */", "Klima", {}},
        {item, ": /* c */ Klima /* d, e */ ,", "Klima", {}},
        {item, ": Kli// rest\nma,", "Klima", {}},
        {item, ": a/b,", "", {"Invalid signs in expression"}}, // a lone '/' is a sign
        {item, ": \"km/h\", x", "\"km/h\"", {}},
        {item, ": \"a,b;{}\" ,", "\"a,b;{}\"", {}},
        {item, ": /* open", "", {"Comment not closed"}},
        {statement, "= 0.1 ms /* Jitter; */ ;", "0.1ms", {}},
        {statement, "= \"ISO17987:2015\";", "\"ISO17987:2015\"", {}},
        // A quote without a partner on its line is an ordinary character.
        {statement, "= \"open;\nx\";", "\"open", {}},
        {to_close, ", 2 /* } */ }", "2", {}},
        {word_to_open, " 8 \"{\" {", "8\"{\"", {}},
        {raw, " delay 10 /* ; */ ms ;", "delay10ms", {}},
        {plain, ", \"Under/over voltage; x\" /* c */ ;", " \"Under/over voltage; x\"  ", {}},
        {unit_ms, "= 10 /* ms; */ ms ;", "10", {}},
    };
    for (const auto& c : cases) {
        auto p = make(c.text);
        std::size_t pos = 0;
        std::string got;
        switch (c.op) {
        case item:
            got = p->read_item(pos, true);
            break;
        case statement:
            got = p->read_statement(pos);
            break;
        case to_close:
            got = p->read_to_close(pos);
            break;
        case word_to_open:
            got = p->read_word_to_open(pos);
            break;
        case raw:
            got = p->read_raw_to_semicolon(pos);
            break;
        case plain:
            got = p->read_text_to_semicolon(pos);
            break;
        case unit_ms:
            got = p->read_value_with_unit(pos, "ms");
            break;
        }
        EXPECT_EQ(got, c.result) << c.text;
        EXPECT_EQ(messages(*p), c.errors) << c.text;
    }
}

TEST(ParserCount, CommentsAndQuotedTextsHoldNoCommasOrTerminators) {
    struct Case {
        std::string text;
        char terminator;
        bool strict;
        std::int32_t count;
    };
    const std::vector<Case> cases = {
        {"a, /* b, c; */ d;", ';', false, 1},
        {"a, // b, c;\n d;", ';', false, 1},
        {"a, // b, c;\n d;", ';', true, -1},  // the comment ends, the line break stays
        {"a, /* x\n, y */ d;", ';', true, 1}, // a comment over lines is one blank
        {"\"x,y;\", b;", ';', false, 1},
        {"\"x}\", b }", '}', false, 1},
        {"\"x{\" {", '{', false, 0},
        {"a, \"open\n b;", ';', false, 1}, // a quote without a partner on its line
        {"a, \"x,\n b\";", ';', false, 2},
        {"a, /* open ;", ';', false, -1},
    };
    for (const auto& c : cases) {
        auto p = make(c.text, c.strict);
        const std::int32_t got = c.terminator == ';'   ? p->count_to_semicolon(0)
                                 : c.terminator == '}' ? p->count_to_close(0)
                                                       : p->count_to_open(0);
        EXPECT_EQ(got, c.count) << c.text;
    }
    // Counting on from inside one statement agrees with a fresh count, comments or not.
    const std::string text = "a, /* , */ b, \"c,\", d; e";
    auto p = make(text);
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        auto fresh = make(text);
        EXPECT_EQ(p->count_to_semicolon(pos), fresh->count_to_semicolon(pos)) << pos;
    }
}

TEST(ParserCheck, CheckSpacesStepsBackOverComments) {
    struct Case {
        std::string text;
        std::string word;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"= Klima /* name */,", "Klima", true},
        {"= Klima // name\n ,", "Klima", true},
        {"= Klima // name\r\n /* x */ ,", "Klima", true},
        {"= Kli /* x */ ma,", "Klima", false},
    };
    for (const auto& c : cases) {
        auto p = make(c.text);
        // As the callers do: from the character before the terminator.
        EXPECT_EQ(p->check_spaces(c.text.find(',') - 1, c.word), c.ok) << c.text;
    }
}

TEST(ParserRead, ValueWithUnit) {
    struct Case {
        std::string text;
        std::string unit;
        bool strict;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"= 19.2 kbps;", "kbps", false, "19.2"},
        {"= 19.2 kb ps ;", "kbps", false, "19.2"},
        {"= 19.2 kbs;", "kbps", false, ""},
        {"= 19.2\n kbps;", "kbps", false, "19.2"},
        {"= 19.2\n kbps;", "kbps", true, ""},
        {"y 10 m\ns;", "ms", false, ""}, // a line break inside the unit
        {"y 10 ms", "ms", false, ""},    // the end of the text
    };
    for (const auto& c : cases) {
        auto p = make(c.text, c.strict);
        std::size_t pos = 0;
        EXPECT_EQ(p->read_value_with_unit(pos, c.unit), c.result) << c.text;
    }
    // A missing unit stops at the ';' and does not run on to the next 'k' of the file.
    auto p = make("= 19.2;\nNodes { kbps; }");
    std::size_t pos = 0;
    EXPECT_EQ(p->read_value_with_unit(pos, "kbps"), "");
    EXPECT_EQ(pos, 6u);
}

TEST(ParserCheck, CheckSpacesFindsSplitWords) {
    struct Case {
        std::string text;
        bool strict;
        std::size_t pos;
        std::string word;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"Nodes {", false, 4, "Nodes", true},
        {"No des {", false, 5, "Nodes", false},
        {"= ab  ;", false, 5, "ab", true}, // steps back over the blanks before ';'
        {"= a b;", false, 4, "ab", false},
        {"x ab\n;", false, 4, "ab", true},
        {"x ab\n;", true, 4, "ab", false},
        {"b;", false, 0, "ab", false}, // the word is longer than the text before it
    };
    for (const auto& c : cases) {
        auto p = make(c.text, c.strict);
        EXPECT_EQ(p->check_spaces(c.pos, c.word), c.ok) << c.text;
        EXPECT_EQ(messages(*p),
                  c.ok ? std::vector<std::string>{}
                       : std::vector<std::string>{"Key-Word / Parameter wrong (spaces)"})
            << c.text;
    }
}

TEST(ParserCheck, StripTicks) {
    struct Case {
        std::string value;
        bool trimmed;
        bool ok;
        std::string result;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"\"on\"", false, true, "on", {}},
        {"on", false, false, "on", {"No ticks"}},
        {"\"", false, false, "\"", {"No ticks"}},
        {"\"on", false, false, "\"on", {"No ticks"}},
        {"  \"on off\"\t", true, true, "on off", {}},
        {" x ", true, false, "x", {}}, // shorter than 2 after trimming: no message
        {" ab ", true, false, "ab", {"No ticks"}},
    };
    for (const auto& c : cases) {
        auto p = make("x");
        std::string value = c.value;
        EXPECT_EQ(c.trimmed ? p->strip_ticks_trimmed(0, value) : p->strip_ticks(0, value), c.ok)
            << c.value;
        EXPECT_EQ(value, c.result) << c.value;
        EXPECT_EQ(messages(*p), c.errors) << c.value;
    }
}

TEST(ParserConvert, ParseVersion) {
    struct Case {
        std::string value;
        float result;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"\"2.0\"", 2.0f, {}},
        {"\"2.1\"", 2.1f, {}},
        {"2.0", 0.0f, {"Wrong format: xxx.xxxx;"}},
        {"\"\"", 0.0f, {"Wrong format: xxx.xxxx;"}},
        {"\"2,0\"", 0.0f, {"Expect: xxx.xxx -> Float"}},
        {"\"J2602_1\"", 0.0f, {"Expect: xxx.xxx -> Float"}}, // reported once
    };
    for (const auto& c : cases) {
        auto p = make("x");
        EXPECT_FLOAT_EQ(p->parse_version(0, c.value), c.result) << c.value;
        EXPECT_EQ(messages(*p), c.errors) << c.value;
    }
}

TEST(ParserConvert, ParseNumber) {
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"0x3C", 60},
        {"3C", 3},
        {"60", 60},
        {"10ms", 10},
        {"0X1f", 31},
        {"1x", 1},
        {"abc", 0},
        {"", 0},
        {"-5", -5},
        {"99999999999", INT_MAX},
        {"0x", 0},
        {"007", 7},
        {"0x7FFFFFFFF", INT_MAX},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(Parser::parse_number(text), value) << text;
}

TEST(ParserConvert, CharacterSets) {
    struct Case {
        std::string value;
        bool strict;
        bool wide;
    };
    const std::vector<Case> cases = {
        {"Abc_09-.\"", true, true}, {"", true, true},      {"a+b", false, true},
        {"{1}", false, true},       {"a b", false, false}, {"a;b", false, false},
        {"\xc3\xa4", false, false}, {"a,b", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parser::valid_strict(c.value), c.strict) << c.value;
        EXPECT_EQ(Parser::valid_wide(c.value), c.wide) << c.value;
    }
}

TEST(ParserErrors, LinesEndAtLineFeedsAndLoneCarriageReturns) {
    struct Case {
        std::string text;
        std::size_t pos;
        std::int32_t line;
    };
    const std::vector<Case> cases = {
        {"a\nb\nc", 0, 1}, {"a\nb\nc", 1, 1},      {"a\nb\nc", 2, 2},
        {"a\nb\nc", 4, 3}, {"a\rb\rc", 4, 3}, // a carriage return alone ends a line
        {"a\r\nb", 3, 2},  {"a\r\nb", 1, 1},  // CR LF is one line end
        {"a\r\rb", 3, 3},  {"a\r\nb\rc\nd", 7, 4}, {"a\r", 2, 2},
        {"\n\n\n", 3, 4},  {"ab", 99, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(make(c.text)->line_of(c.pos), c.line) << c.text;
}

// Line ends are found many bytes a step: at every offset within and across those steps, and
// in the bytes behind the last whole step, each position gets the line a count gives.
TEST(ParserErrors, LineOfEveryPositionOfALongText) {
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (std::size_t run = 0; text.size() < 300; ++run)
            text += std::string(run % 19, 'x') + end;
        text += "tail";
        const auto p = make(text);
        std::int32_t line = 1;
        for (std::size_t pos = 0; pos < text.size(); ++pos) {
            ASSERT_EQ(p->line_of(pos), line) << pos;
            const bool ends = text[pos] == '\n' || (text[pos] == '\r' && text[pos + 1] != '\n');
            if (ends) ++line;
        }
    }
}

TEST(ParserErrors, RecordsAndTheirText) {
    auto p = make("a\nb");
    p->add_error(2, Msg::false_parameters);
    p->add_hint(0, Msg::schedule_empty, {"T"});
    p->add_note(Msg::garbage_at_end, "xyz");
    p->add_at_line(7, Msg::frame_id_doubled, Severity::error, {"0x01", "F1", "F2"});
    ASSERT_EQ(p->errors.size(), 4u);
    EXPECT_EQ(p->errors[0]->describe(), "Z: 2 False paramters");
    EXPECT_EQ(p->errors[1]->describe(), "Z: 1 Schedule table empty: T");
    EXPECT_TRUE(p->errors[1]->is_hint());
    EXPECT_EQ(p->errors[2]->describe(), "Garbage at the end: xyz");
    EXPECT_EQ(p->errors[3]->describe(), "Z: 7 Frame id doubled: 0x01 (F1, F2)");
    EXPECT_EQ(p->error_count(), 3u);
    EXPECT_EQ(p->hint_count(), 1u);
    EXPECT_EQ(FileError(12, "x").describe(), "Z: 12 x");
    EXPECT_EQ(FileError("x").describe(), "x");
}

// Braces that are no "{}" stay as they are, and a detail that holds "{}" is not filled in.
TEST(ParserErrors, DetailsFillTheirPlacesInOrder) {
    EXPECT_EQ(message(Msg::open_brace), "Bracket '{' not here");
    EXPECT_EQ(message(Msg::open_brace, {"x"}), "Bracket '{' not here");
    EXPECT_EQ(message(Msg::signals_overlap, {"{}", "b"}), "Signals overlap in frame: {}, b");
    EXPECT_EQ(message(Msg::form_of, {"LIN 2.1", "LIN 2.0"}),
              "Form of LIN 2.1 in a LIN 2.0 file: {}");
    // Every message has its own text, the table keeps step with the list to its end, and no
    // text is left empty.
    std::set<std::string_view> texts;
    for (int id = 0; id < static_cast<int>(Msg::count); ++id)
        texts.insert(message_text(static_cast<Msg>(id)));
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(Msg::count));
    EXPECT_EQ(texts.count(""), 0u);
    EXPECT_EQ(message_text(Msg::array_unaligned), "byte array not byte aligned: {} in {}");
}

TEST(ParserErrors, FileNameIsBehindTheLastSeparator) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\cars\\door.ldf", "door.ldf"},
        {"/home/a/door.ldf", "door.ldf"},
        {"door.ldf", "door.ldf"},
        {"", ""}};
    for (const auto& [path, name] : cases) {
        Parser p(false);
        p.path = path;
        EXPECT_EQ(p.file_name(), name);
    }
}

} // namespace
} // namespace tarvek::ldf
