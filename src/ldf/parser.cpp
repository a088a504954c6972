#include "ldf/parser.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvek::ldf {

namespace {
bool is_space_or_tab(char c) {
    return c == ' ' || c == '\t';
}
} // namespace

Parser::Parser(bool line_strict) : line_strict(line_strict) {}

void Parser::set_text(std::string new_text) {
    text = std::move(new_text);
    count_cache_ = {};
    line_ends_.clear();
    line_index_built_ = false;
    last_line_pos_ = 0;
    last_line_index_ = 0;
}

void Parser::add_error(std::size_t pos, Msg id, Details details) {
    add_at_line(line_of(pos), id, Severity::error, details);
}

void Parser::add_hint(std::size_t pos, Msg id, Details details) {
    add_at_line(line_of(pos), id, Severity::hint, details);
}

void Parser::add_at_line(std::int32_t line, Msg id, Severity severity, Details details) {
    if (details.size() == 0) {
        errors.push_back(
            std::make_unique<FileError>(FileError::Lasting{}, line, message_text(id), severity));
        return;
    }
    message_buffer_.clear();
    append_message(message_buffer_, id, details);
    errors.push_back(std::make_unique<FileError>(line, message_buffer_, severity));
}

void Parser::add_note(Msg id, std::string_view detail,
                      std::unique_ptr<std::vector<std::uint32_t>> values) {
    auto record = std::make_unique<FileError>(0, message(id, {detail}));
    record->values = std::move(values);
    errors.push_back(std::move(record));
}

// The only place that decides what ends a line: a line feed, or a carriage return that no
// line feed follows (files from old Mac tools end their lines so). A CR LF pair is one line
// end, at its line feed. Counting from an index of line ends keeps a file with an error on
// every line from becoming quadratic.
void Parser::build_line_index() const {
    line_ends_.clear();
    const char* begin = text.data();
    const std::size_t n = text.size();
    const char* end = begin + n;
    // Most files hold no carriage return at all: then the line feeds are the whole story,
    // found 16 bytes a step.
    const bool returns = std::memchr(begin, '\r', n) != nullptr;
    const auto each_line_feed = [&](auto&& take) {
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128i feed = _mm_set1_epi8('\n');
        for (; i + 16 <= n; i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + i));
            auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, feed)));
            for (; mask != 0; mask &= mask - 1)
                take(i + static_cast<std::size_t>(__builtin_ctz(mask)));
        }
#endif
        for (; i < n; ++i)
            if (begin[i] == '\n') take(i);
    };
    const auto next = [end](const char* from, char c) {
        return from < end ? static_cast<const char*>(
                                std::memchr(from, c, static_cast<std::size_t>(end - from)))
                          : nullptr;
    };
    // With carriage returns, line feeds and returns are found apart and merged.
    const auto each_line_end = [&](auto&& take) {
        if (!returns) {
            each_line_feed(take);
            return;
        }
        const char* lf = next(begin, '\n');
        const char* cr = next(begin, '\r');
        while (lf != nullptr || cr != nullptr) {
            if (cr != nullptr && (lf == nullptr || cr < lf)) {
                if (cr + 1 == end || cr[1] != '\n') take(static_cast<std::size_t>(cr - begin));
                cr = next(cr + 1, '\r');
            } else {
                take(static_cast<std::size_t>(lf - begin));
                lf = next(lf + 1, '\n');
            }
        }
    };
    // Counted first, so that the index is made once at its size: grown by doubling it held
    // up to twice the room, the largest single block of a big file's read.
    std::size_t count = 0;
    each_line_end([&](std::size_t) { ++count; });
    line_ends_.reserve(count);
    each_line_end([&](std::size_t at) { line_ends_.push_back(static_cast<std::uint32_t>(at)); });
    line_index_built_ = true;
}

std::int32_t Parser::line_of(std::size_t pos) const {
    if (!line_index_built_) build_line_index();
    auto from = line_ends_.begin();
    if (pos >= last_line_pos_) {
        // A few steps forward from the last answer cover the usual case; a far jump
        // falls back to the binary search over the rest.
        std::size_t k = last_line_index_;
        for (int step = 0; step < 8 && k < line_ends_.size() && line_ends_[k] < pos; ++step)
            ++k;
        if (k == line_ends_.size() || line_ends_[k] >= pos) {
            last_line_pos_ = pos;
            last_line_index_ = k;
            return static_cast<std::int32_t>(1 + k);
        }
        from += static_cast<std::ptrdiff_t>(k);
    }
    const auto before = std::lower_bound(from, line_ends_.end(), pos);
    last_line_pos_ = pos;
    last_line_index_ = static_cast<std::size_t>(before - line_ends_.begin());
    return static_cast<std::int32_t>(1 + last_line_index_);
}

// Linux paths use '/', files written on Windows '\': the name is behind the last of either.
std::string Parser::file_name() const {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::size_t Parser::error_count() const {
    return static_cast<std::size_t>(
        std::count_if(errors.begin(), errors.end(), [](const auto& e) { return !e->is_hint(); }));
}

std::size_t Parser::hint_count() const {
    return errors.size() - error_count();
}

bool Parser::at_blank_slash(std::size_t& pos) {
    const std::size_t n = text.size();
    if (pos >= n) return true;
    if (pos + 1 >= n) return true;
    const char next = text[pos + 1];
    if (next == '/') {
        const std::size_t lf = text.find_first_of("\r\n", pos + 2);
        pos = lf == std::string::npos ? n - 1 : lf;
        return true;
    }
    if (next == '*') {
        const std::size_t close = text.find("*/", pos + 2);
        if (close == std::string::npos) {
            // An open comment swallows the rest of the text; say so where it starts.
            add_error(pos, Msg::comment_not_closed);
            pos = n - 1;
            return true;
        }
        pos = close + 2 == n ? close : close + 1;
        return true;
    }
    add_error(pos, Msg::comment_false);
    return false;
}

bool Parser::expect_open_brace(std::size_t& pos) {
    const std::size_t n = text.size();
    for (++pos; pos < n; ++pos) {
        if (text[pos] == '{') {
            if (pos + 1 < n) ++pos;
            return true;
        }
        if (!at_blank(pos)) return false;
    }
    pos = n;
    return false;
}

bool Parser::expect_close_brace(std::size_t& pos) {
    const std::size_t n = text.size();
    for (++pos; pos < n; ++pos) {
        if (text[pos] == '}') {
            if (pos + 1 < n) ++pos;
            return true;
        }
        if (!at_blank(pos)) return false;
    }
    pos = n;
    return false;
}

// Where a comment or a quoted text that starts at `i` ends (on its last character), or npos
// when none starts there. A quoted text closes on its line: a quote without a partner there
// is an ordinary character, so that one missing quote cannot swallow the rest of the file;
// `closed` tells whether a "/*" comment found its "*/".
std::size_t Parser::span_end(std::size_t i, bool* closed) const {
    const std::size_t n = text.size();
    const char c = text[i];
    if (c == '"') {
        for (std::size_t k = i + 1; k < n; ++k) {
            if (text[k] == '"') return k;
            if (is_line_break(text[k])) break;
        }
        return std::string::npos;
    }
    if (c != '/' || i + 1 >= n) return std::string::npos;
    if (text[i + 1] == '/') {
        const std::size_t lb = text.find_first_of("\r\n", i + 2);
        return lb == std::string::npos ? n - 1 : lb - 1;
    }
    if (text[i + 1] == '*') {
        const std::size_t close = text.find("*/", i + 2);
        if (closed != nullptr) *closed = close != std::string::npos;
        return close == std::string::npos ? n - 1 : close + 1;
    }
    return std::string::npos;
}

// A comment inside an item is a blank; one that never closes is said so where it starts.
std::size_t Parser::skip_comment_in_item(std::size_t pos) {
    bool closed = true;
    const std::size_t end = span_end(pos, &closed);
    if (!closed) add_error(pos, Msg::comment_not_closed);
    return end;
}

// The end of a quoted text or comment at `pos` (npos for none), the comment reported when it
// never closes.
std::size_t Parser::span_in_item(std::size_t pos) {
    const char c = text[pos];
    if (c == '"') return span_end(pos);
    if (c == '/' && starts_comment(pos)) return skip_comment_in_item(pos);
    return std::string::npos;
}

bool Parser::expect_char(std::size_t& pos, char wanted) {
    const std::size_t n = text.size();
    for (++pos; pos < n; ++pos) {
        const char c = text[pos];
        if (is_space_or_tab(c) || (!line_strict && is_line_break(c))) continue;
        if (c == '/' && starts_comment(pos)) {
            pos = skip_comment_in_item(pos);
            continue;
        }
        return c == wanted;
    }
    pos = n;
    return false;
}

bool Parser::expect_colon(std::size_t& pos) {
    return expect_char(pos, ':');
}

bool Parser::expect_equals(std::size_t& pos) {
    return expect_char(pos, '=');
}

namespace {
// The character sets of the item check; a table, because every item character is tested.
// The plain ones are the characters that need nothing but copying, so that the readers take
// runs of them at once; `stops` are those at which counting has something to do.
struct CharSets {
    bool strict[256] = {};
    bool wide[256] = {};
    bool strict_plain[256] = {};
    bool wide_plain[256] = {};
    bool stops[256] = {};
    constexpr CharSets() {
        for (int c = 0; c < 256; ++c) {
            const bool s = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '"' || c == '-' || c == '.' || c == '_';
            strict[c] = s;
            wide[c] = s || c == '+' || c == '{' || c == '}';
            strict_plain[c] = strict[c] && c != '"';
            wide_plain[c] = wide[c] && c != '"';
        }
        for (const char c : {',', ';', '{', '}', '"', '/', '\n', '\r'})
            stops[static_cast<unsigned char>(c)] = true;
    }
};
constexpr CharSets char_sets;

// The first position from `i` on whose character is in `set`, or `n`.
std::size_t skip_until(const std::string& text, std::size_t i, std::size_t n, const bool* set) {
    while (i < n && !set[static_cast<unsigned char>(text[i])])
        ++i;
    return i;
}
std::size_t skip_while(const std::string& text, std::size_t i, std::size_t n, const bool* set) {
    while (i < n && set[static_cast<unsigned char>(text[i])])
        ++i;
    return i;
}
} // namespace

std::size_t Parser::plain_run_end(std::size_t pos) const {
    return skip_while(text, pos, text.size(), char_sets.strict_plain);
}

// Commas inside comments and quoted texts are none, and a terminator there ends nothing.
std::int32_t Parser::count_to(std::size_t pos, char terminator, int slot) {
    const std::size_t n = text.size();
    CountCache& cache = count_cache_[static_cast<std::size_t>(slot)];
    if (cache.from != std::string::npos && pos >= cache.from && pos <= cache.to) {
        std::int32_t passed = 0;
        bool inside = false;
        for (std::size_t i = cache.from; i < pos; ++i) {
            i = skip_until(text, i, pos, char_sets.stops);
            if (i >= pos) break;
            const char c = text[i];
            if (c == '"' || c == '/') {
                const std::size_t end = span_end(i);
                if (end != std::string::npos) {
                    if (end >= pos) inside = true;
                    i = end;
                    continue;
                }
            }
            if (c == ',') ++passed;
        }
        // A position inside a comment or quote counts afresh from there.
        if (!inside) {
            cache.commas -= passed;
            cache.from = pos;
            return cache.found ? cache.commas : -1;
        }
    }
    std::int32_t commas = 0;
    std::size_t i = pos;
    bool found = false;
    for (; i < n; ++i) {
        i = skip_until(text, i, n, char_sets.stops);
        if (i >= n) break;
        const char c = text[i];
        if (c == '"' || c == '/') {
            const std::size_t end = span_end(i);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        if (c == terminator) {
            found = true;
            break;
        }
        if (line_strict && is_line_break(c)) break;
        if (c == ',') ++commas;
    }
    cache = {pos, std::min(i, n), commas, found};
    return found ? commas : -1;
}

std::int32_t Parser::count_to_semicolon(std::size_t pos) {
    return count_to(pos, ';', 0);
}
std::int32_t Parser::count_to_close(std::size_t pos) {
    return count_to(pos, '}', 1);
}
std::int32_t Parser::count_to_open(std::size_t pos) {
    return count_to(pos, '{', 2);
}

// Characters inside a quoted text are text: no terminator, no comment, and no character
// check; blanks are dropped there as everywhere in an item.
std::string Parser::read_to(std::size_t& pos, char terminator, bool strict) {
    const std::size_t n = text.size();
    const bool* allowed = strict ? char_sets.strict : char_sets.wide;
    const bool* plain = strict ? char_sets.strict_plain : char_sets.wide_plain;
    // Most items are one plain word between blanks: taken at once, the general loop below
    // reads the rest (and gives the same for these).
    {
        const auto blank = [&](char c) {
            return is_space_or_tab(c) || (!line_strict && is_line_break(c));
        };
        std::size_t i = pos + 1;
        while (i < n && blank(text[i]))
            ++i;
        const std::size_t start = i;
        i = skip_while(text, i, n, plain);
        const std::size_t stop = i;
        while (i < n && blank(text[i]))
            ++i;
        if (i < n && text[i] == terminator) {
            pos = i;
            return text.substr(start, stop - start);
        }
    }
    std::string out;
    bool bad = false;
    const auto put = [&](char c) { out += c; };
    for (++pos; pos < n; ++pos) {
        // A run of plain characters goes in at once; the terminator is never one of them.
        if (const std::size_t end = skip_while(text, pos, n, plain); end > pos) {
            out.append(text, pos, end - pos);
            pos = end;
            if (pos >= n) break;
        }
        const char c = text[pos];
        if (c == terminator) {
            if (bad) {
                add_error(pos, Msg::invalid_signs);
                return {};
            }
            return out;
        }
        if (is_space_or_tab(c)) continue;
        if (is_line_break(c)) {
            if (line_strict) return {};
            continue;
        }
        if (c == '"') {
            const std::size_t end = span_end(pos);
            if (end != std::string::npos) {
                for (std::size_t k = pos; k <= end; ++k)
                    if (!is_space_or_tab(text[k])) put(text[k]);
                pos = end;
                continue;
            }
        }
        if (c == '/' && starts_comment(pos)) {
            pos = skip_comment_in_item(pos);
            continue;
        }
        if (!allowed[static_cast<unsigned char>(c)]) bad = true;
        put(c);
    }
    pos = n;
    return {};
}

std::string Parser::read_item(std::size_t& pos, bool strict) {
    return read_to(pos, ',', strict);
}
std::string Parser::read_statement(std::size_t& pos) {
    return read_to(pos, ';', true);
}
std::string Parser::read_to_close(std::size_t& pos) {
    return read_to(pos, '}', true);
}

std::string Parser::read_word_to_open(std::size_t& pos) {
    const std::size_t n = text.size();
    std::string out;
    for (++pos; pos < n; ++pos) {
        if (text[pos] == '{') return out;
        if (const std::size_t end = text[pos] == '"' ? span_end(pos) : std::string::npos;
            end != std::string::npos) {
            out.append(text, pos, end - pos + 1);
            pos = end;
            continue;
        }
        if (at_blank(pos)) continue;
        out += text[pos];
    }
    pos = n;
    return {};
}

std::string Parser::read_closed_value(std::size_t& pos) {
    const std::size_t n = text.size();
    std::string out;
    for (++pos; pos < n; ++pos) {
        const char c = text[pos];
        if (is_line_break(c)) return {};
        if (is_space_or_tab(c)) continue;
        if (const std::size_t end = span_in_item(pos); end != std::string::npos) {
            if (c == '"') out.append(text, pos, end - pos + 1);
            pos = end;
            continue;
        }
        out += c;
        if (c == '}') {
            ++pos;
            return out;
        }
    }
    pos = n;
    return {};
}

std::string Parser::read_raw_to_semicolon(std::size_t& pos) {
    return read_to_semicolon(pos, false);
}

// Keeps the blanks, and a quoted text whole with whatever it holds; a comment is dropped.
std::string Parser::read_text_to_semicolon(std::size_t& pos) {
    return read_to_semicolon(pos, true);
}

std::string Parser::read_to_semicolon(std::size_t& pos, bool keep_blanks) {
    const std::size_t n = text.size();
    std::string out;
    for (++pos; pos < n; ++pos) {
        const char c = text[pos];
        if (c == ';') return out;
        if (is_line_break(c)) return {};
        if (const std::size_t end = span_in_item(pos); end != std::string::npos) {
            if (c == '"') out.append(text, pos, end - pos + 1);
            pos = end;
            continue;
        }
        if (keep_blanks || !is_space_or_tab(c)) out += c;
    }
    pos = n;
    return {};
}

// [19.2 kbps;]: the value runs up to the first letter of the unit. A ';' before that
// letter ends the attempt there, so that a missing unit does not swallow the rest of the
// file up to some later letter of that kind.
std::string Parser::read_value_with_unit(std::size_t& pos, std::string_view unit) {
    const std::size_t n = text.size();
    if (unit.empty()) return {};
    std::string value;
    for (++pos; pos < n; ++pos) {
        const char c = text[pos];
        if (c == unit[0]) break;
        if (c == ';') return {};
        if (is_space_or_tab(c)) continue;
        if (is_line_break(c)) {
            if (line_strict) return {};
            continue;
        }
        if (c == '/' && starts_comment(pos)) {
            pos = skip_comment_in_item(pos);
            continue;
        }
        value += c;
    }
    std::string got;
    for (; pos < n; ++pos) {
        const char c = text[pos];
        if (c == ';') return got == unit ? value : std::string{};
        if (is_space_or_tab(c)) continue;
        if (is_line_break(c)) return {};
        if (c == '/' && starts_comment(pos)) {
            pos = skip_comment_in_item(pos);
            continue;
        }
        got += c;
    }
    pos = n;
    return {};
}

} // namespace tarvek::ldf
