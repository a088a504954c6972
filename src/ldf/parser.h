#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ldf/file_error.h"
#include "ldf/messages.h"
#include "ldf/name_index.h"

namespace tarvek::ldf {

// The scanning base of the description file reader. The text is held whole; every
// operation takes the current position by reference and leaves it where it stopped, and
// every problem becomes a FileError while scanning goes on.
class Parser {
  public:
    explicit Parser(bool line_strict);
    virtual ~Parser() = default;
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    std::string path;
    std::string text;
    bool line_strict;
    std::vector<std::unique_ptr<FileError>> errors;

    // Replaces the text; drops the line index and the count caches built for the old one.
    void set_text(std::string new_text);

    // Error list; the texts come from the one table in messages.h.
    using Details = std::initializer_list<std::string_view>;
    void add_error(std::size_t pos, Msg id, Details details = {});
    void add_hint(std::size_t pos, Msg id, Details details = {});
    void add_at_line(std::int32_t line, Msg id, Severity severity, Details details = {});
    void add_note(Msg id, std::string_view detail,
                  std::unique_ptr<std::vector<std::uint32_t>> values = nullptr);
    std::int32_t line_of(std::size_t pos) const;
    std::string file_name() const;
    std::size_t error_count() const;
    std::size_t hint_count() const;

    // Skipping. The common case, a character that starts no comment, stays inline: the
    // section readers ask this for every character of the file.
    bool at_blank(std::size_t& pos) {
        if (pos < text.size() && text[pos] != '/') return is_blank(text[pos]);
        return at_blank_slash(pos);
    }
    bool expect_open_brace(std::size_t& pos);
    bool expect_close_brace(std::size_t& pos);
    bool expect_colon(std::size_t& pos);
    bool expect_equals(std::size_t& pos);

    // Counting: commas before the terminator, -1 when it is not reached.
    std::int32_t count_to_semicolon(std::size_t pos);
    std::int32_t count_to_close(std::size_t pos);
    std::int32_t count_to_open(std::size_t pos);

    // Reading items; an empty result means nothing usable.
    std::string read_item(std::size_t& pos, bool strict);
    std::string read_statement(std::size_t& pos);
    std::string read_to_close(std::size_t& pos);
    std::string read_word_to_open(std::size_t& pos);
    std::string read_closed_value(std::size_t& pos);
    std::string read_raw_to_semicolon(std::size_t& pos);
    std::string read_text_to_semicolon(std::size_t& pos);
    std::string read_value_with_unit(std::size_t& pos, std::string_view unit);

    // Checking and converting.
    // The common cases, a word that ends at `pos` or before spaces and tabs up to it on the
    // same line, are decided inline; the slow path takes the comments and line breaks.
    bool check_spaces(std::size_t pos, std::string_view word) {
        if (pos < text.size() && !word.empty()) {
            std::size_t p = pos;
            while (p > 0 && (text[p] == ' ' || text[p] == '\t'))
                --p;
            if (p + 1 >= word.size() && !is_blank(text[p]) && text[p] != '/' &&
                same_chars(text.data() + p + 1 - word.size(), word))
                return true;
        }
        return check_spaces_slow(pos, word);
    }
    // The end of the run of plain item characters (letters, digits, '-', '.', '_') from `pos`.
    std::size_t plain_run_end(std::size_t pos) const;
    bool strip_ticks(std::size_t pos, std::string& value);
    bool strip_ticks_trimmed(std::size_t pos, std::string& value);
    float parse_version(std::size_t pos, const std::string& value);
    static std::int32_t parse_number(std::string_view value);
    static bool valid_strict(std::string_view value);
    static bool valid_wide(std::string_view value);

    // Helpers the section readers share.
    static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool is_line_break(char c) { return c == '\n' || c == '\r'; }
    // Decimal floating-point conversion that ignores the locale; stops at the first
    // character that does not belong to the number, 0.0 when there is none.
    static float parse_float(std::string_view value);
    // True for a decimal number or a hexadecimal one with a 0x prefix.
    static bool is_number(std::string_view value);
    // True for a decimal floating-point text as a whole: "-40", "0.5", "3.5E+02".
    static bool is_decimal_text(std::string_view value);
    // The value of a decimal text as a whole; one beyond the range of a double reads as
    // infinity, so that the caller can refuse it. Empty for a text that is no such number.
    static std::optional<double> decimal_value(std::string_view value);
    // False, with "Value out of range" at `pos`, for a time in ms (as `decimal_value` reads
    // it) outside 0 to longest_delay_ms; true for one inside, and for a text that is no number.
    bool time_in_range(std::size_t pos, std::string_view value);
    bool at_end(std::size_t pos) const { return pos >= text.size(); }

    // True where "//" or "/*" starts a comment; a lone '/' starts none.
    bool starts_comment(std::size_t pos) const {
        return pos + 1 < text.size() && text[pos] == '/' &&
               (text[pos + 1] == '/' || text[pos + 1] == '*');
    }
    std::size_t span_end(std::size_t i, bool* closed = nullptr) const;

  private:
    bool check_spaces_slow(std::size_t pos, std::string_view word);
    std::string read_to_semicolon(std::size_t& pos, bool keep_blanks);
    bool at_blank_slash(std::size_t& pos);
    std::size_t skip_comment_in_item(std::size_t pos);
    std::size_t span_in_item(std::size_t pos);
    bool expect_char(std::size_t& pos, char wanted);
    std::string read_to(std::size_t& pos, char terminator, bool strict);
    std::int32_t count_to(std::size_t pos, char terminator, int slot);
    void build_line_index() const;

    // Where the last count stopped, so that counting forward through one long statement
    // stays linear instead of rescanning to the same terminator each time.
    struct CountCache {
        std::size_t from = std::string::npos;
        std::size_t to = 0;
        std::int32_t commas = 0;
        bool found = false;
    };
    std::array<CountCache, 3> count_cache_{};
    // Where a message with details is put together before its record copies it.
    std::string message_buffer_;
    // Where each line ends. The reader takes at most 1 GiB of file, at most twice that as
    // UTF-8: 32 bits hold every position.
    mutable std::vector<std::uint32_t> line_ends_;
    mutable bool line_index_built_ = false;
    // The last answer of line_of: positions mostly grow, so the next search starts here.
    mutable std::size_t last_line_pos_ = 0;
    mutable std::size_t last_line_index_ = 0;
};

} // namespace tarvek::ldf
