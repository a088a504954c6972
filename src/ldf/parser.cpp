#include "ldf/parser.h"

#include <algorithm>
#include <cstring>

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

void Parser::add_error(std::size_t pos, std::string message) {
    errors.push_back(std::make_unique<FileError>(line_of(pos), std::move(message)));
}

void Parser::add_hint(std::size_t pos, std::string message) {
    errors.push_back(std::make_unique<FileError>(line_of(pos), std::move(message), Severity::hint));
}

void Parser::add_at_line(std::int32_t line, std::string message, Severity severity) {
    errors.push_back(std::make_unique<FileError>(line, std::move(message), severity));
}

void Parser::add_note(const std::string& message, const std::string& detail,
                      std::unique_ptr<std::vector<std::uint32_t>> values) {
    auto record = std::make_unique<FileError>(0, message + " " + detail);
    record->values = std::move(values);
    errors.push_back(std::move(record));
}

// The only place that decides what ends a line: a line feed. Counting from an index of
// line ends gives the same numbers as counting line feeds before the position, without
// making a file with an error on every line quadratic.
void Parser::build_line_index() const {
    line_ends_.clear();
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const char* p = begin; p < end;) {
        const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (hit == nullptr) break;
        const char* lf = static_cast<const char*>(hit);
        line_ends_.push_back(static_cast<std::size_t>(lf - begin));
        p = lf + 1;
    }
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
        const std::size_t lf = text.find('\n', pos + 2);
        pos = lf == std::string::npos ? n - 1 : lf;
        return true;
    }
    if (next == '*') {
        const std::size_t close = text.find("*/", pos + 2);
        if (close == std::string::npos) {
            // An open comment swallows the rest of the text; say so where it starts.
            add_error(pos, "Comment not closed");
            pos = n - 1;
            return true;
        }
        pos = close + 2 == n ? close : close + 1;
        return true;
    }
    add_error(pos, "Comment false");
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

namespace {
bool expect_char(const std::string& text, std::size_t& pos, char wanted, bool line_strict) {
    const std::size_t n = text.size();
    for (++pos; pos < n; ++pos) {
        const char c = text[pos];
        if (is_space_or_tab(c) || (!line_strict && Parser::is_line_break(c))) continue;
        return c == wanted;
    }
    pos = n;
    return false;
}
} // namespace

bool Parser::expect_colon(std::size_t& pos) {
    return expect_char(text, pos, ':', line_strict);
}

bool Parser::expect_equals(std::size_t& pos) {
    return expect_char(text, pos, '=', line_strict);
}

std::int32_t Parser::count_to(std::size_t pos, char terminator, int slot) {
    const std::size_t n = text.size();
    CountCache& cache = count_cache_[static_cast<std::size_t>(slot)];
    if (cache.from != std::string::npos && pos >= cache.from && pos <= cache.to) {
        for (std::size_t i = cache.from; i < pos; ++i)
            if (text[i] == ',') --cache.commas;
        cache.from = pos;
        return cache.found ? cache.commas : -1;
    }
    std::int32_t commas = 0;
    std::size_t i = pos;
    bool found = false;
    for (; i < n; ++i) {
        const char c = text[i];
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

std::string Parser::read_to(std::size_t& pos, char terminator, bool strict) {
    const std::size_t n = text.size();
    // Items are short: gather them in a buffer and make the string once.
    char buffer[64];
    std::size_t used = 0;
    std::string out;
    for (++pos; pos < n; ++pos) {
        const char c = text[pos];
        if (c == terminator) {
            out.append(buffer, used);
            if (!(strict ? valid_strict(out) : valid_wide(out))) {
                add_error(pos, "Invalid signs in expression");
                return {};
            }
            return out;
        }
        if (is_space_or_tab(c)) continue;
        if (is_line_break(c)) {
            if (line_strict) return {};
            continue;
        }
        if (used == sizeof buffer) {
            out.append(buffer, used);
            used = 0;
        }
        buffer[used++] = c;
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
    const std::size_t n = text.size();
    std::string out;
    for (++pos; pos < n; ++pos) {
        const char c = text[pos];
        if (c == ';') return out;
        if (is_line_break(c)) return {};
        if (!is_space_or_tab(c)) out += c;
    }
    pos = n;
    return {};
}

std::string Parser::read_text_to_semicolon(std::size_t& pos) {
    const std::size_t n = text.size();
    std::string out;
    for (++pos; pos < n; ++pos) {
        const char c = text[pos];
        if (c == ';') return out;
        if (is_line_break(c)) return {};
        out += c;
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
        value += c;
    }
    std::string got;
    for (; pos < n; ++pos) {
        const char c = text[pos];
        if (c == ';') return got == unit ? value : std::string{};
        if (is_space_or_tab(c)) continue;
        if (is_line_break(c)) return {};
        got += c;
    }
    pos = n;
    return {};
}

} // namespace tarvek::ldf
