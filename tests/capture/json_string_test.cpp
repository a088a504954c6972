#include <gtest/gtest.h>

#include <string>

#include "capture/json_string.h"

namespace tarvek {
namespace {

// The one string reader of the JSON lines reader and the session's commands: what it gives and
// where it stops, and the reason for each text that is no JSON string.
TEST(JsonString, DecodesEveryEscapeAndTellsWhatIsNoString) {
    struct Case {
        std::string text;
        const char* error; // null: read
        std::string value;
        std::size_t end; // where reading stopped, for a string read
    };
    const Case cases[] = {
        {R"("plain" tail)", nullptr, "plain", 7},
        {R"("a\"b\\c\/d")", nullptr, "a\"b\\c/d", 12},
        {R"("\b\f\n\r\t")", nullptr, "\b\f\n\r\t", 12},
        {R"("\u0041\u00e9\u20ac")", nullptr, "A\xc3\xa9\xe2\x82\xac", 20},
        {R"("\ud83d\ude00")", nullptr, "\xf0\x9f\x98\x80", 14},
        {R"("\ud83d")", "lone surrogate", "", 0},
        {R"("\ud83d\u0041")", "bad surrogate pair", "", 0},
        {R"("\u00g1")", "bad \\u escape", "", 0},
        {R"("\u00)", "short \\u escape", "", 0},
        {R"("\x")", "bad escape in a string", "", 0},
        {"\"a\nb\"", "control character in a string", "", 0},
        {R"("open)", "unterminated string", "", 0},
        {R"("ends in \)", "unterminated string", "", 0},
        {"plain", "expected a string", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::size_t at = 0;
        std::string out;
        const char* error = read_json_string(c.text, at, out);
        if (c.error) {
            ASSERT_NE(error, nullptr);
            EXPECT_STREQ(error, c.error);
            continue;
        }
        EXPECT_EQ(error, nullptr) << error;
        EXPECT_EQ(out, c.value);
        EXPECT_EQ(at, c.end);
    }
}

} // namespace
} // namespace tarvek
