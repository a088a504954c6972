#include <gtest/gtest.h>

#include "run/text_lines.h"

namespace tarvek {
namespace {

TEST(TextLines, SelectsALineWithoutItsLineEnd) {
    const std::string text = "first\nsecond line\r\nthird";
    struct Case {
        int line;
        bool found;
        std::size_t start, end;
    };
    const std::vector<Case> cases = {
        {1, true, 0, 5},    // the first line from offset 0 to the first line end
        {2, true, 6, 17},   // CR LF: the carriage return is not selected
        {3, true, 19, 24},  // the last line without a line end runs to the end of the text
        {4, false, 0, 0},   // beyond the text
        {0, false, 0, 0},   // no line: nothing happens
        {-3, false, 0, 0},
    };
    for (const auto& c : cases) {
        const TextSelection s = select_line(text, c.line);
        EXPECT_EQ(s.found, c.found) << c.line;
        EXPECT_EQ(s.start, c.start) << c.line;
        EXPECT_EQ(s.end, c.end) << c.line;
    }
    EXPECT_FALSE(select_line("only\n", 2).found);
    EXPECT_TRUE(select_line("", 1).found);
}

} // namespace
} // namespace tarvek
