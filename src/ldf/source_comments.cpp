#include "ldf/source_comments.h"

#include "ldf/ldf.h"
#include "ldf/parser.h"

namespace tarvek::ldf {

namespace {
bool word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A line comment loses its trailing blanks; a block comment stays as it was written.
std::string comment_text(std::string_view raw) {
    std::string text(raw);
    if (text.starts_with("//"))
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
            text.pop_back();
    return text;
}

// The '}' that closes the brace at `open` when braces alone are counted, or the end.
std::size_t braced_end(const std::string& text, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{')
            ++depth;
        else if (text[i] == '}' && --depth == 0)
            return i;
    }
    return text.size();
}
} // namespace

std::string_view section_keyword(std::string_view word) {
    if (word == "Signal_representations") return "Signal_representation";
    return word;
}

SourceComments::SourceComments(const LDF& source) {
    const std::string& text = source.text;
    const std::size_t n = text.size();
    int depth = 0;
    std::string top_word;     // the last word read at the top level
    std::string statement;    // the first word of the top-level statement under way
    std::string open_section; // the section the braces at depth 1 and deeper belong to
    bool any_statement = false;
    // A section closes where the reader closed it; until then a '}' never leaves it.
    const std::vector<std::size_t>& section_ends = source.section_ends();
    std::size_t next_end = 0;
    const auto closes_section = [&](std::size_t pos) {
        while (next_end < section_ends.size() && section_ends[next_end] < pos)
            ++next_end;
        return next_end < section_ends.size() && section_ends[next_end] == pos;
    };
    // Comments wait here for the first character behind them.
    std::vector<Comment> waiting;
    const auto settle = [&](std::size_t pos) {
        if (waiting.empty()) return;
        // Inside a top-level statement ("LIN_speed = /* x */ 19.2 kbps;") a comment goes with
        // the statement; between two, with the one that follows.
        std::string anchor_word = statement;
        if (depth == 0 && anchor_word.empty())
            for (std::size_t k = pos; k < n && word_char(text[k]); ++k)
                anchor_word += text[k];
        const std::string section =
            depth == 0 ? std::string(section_keyword(anchor_word)) : open_section;
        auto& list = depth == 0 ? before_keyword_[section] : inside_[section];
        std::string word;
        for (std::size_t k = pos; k < n && word_char(text[k]); ++k)
            word += text[k];
        for (Comment& c : waiting) {
            c.anchor_line = pos < n ? source.line_of(pos) : 0;
            c.anchor_word = word;
            list.push_back(comments_.size());
            comments_.push_back(std::move(c));
        }
        waiting.clear();
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (Parser::is_blank(c)) continue;
        if (source.starts_comment(i)) {
            const std::size_t end = source.span_end(i);
            const std::size_t last = end == std::string::npos ? n - 1 : end;
            waiting.push_back({comment_text(std::string_view(text).substr(i, last - i + 1)),
                               0,
                               depth,
                               !any_statement,
                               false,
                               last + 1,
                               {}});
            i = last;
            continue;
        }
        settle(i);
        any_statement = true;
        if (c == '"') {
            const std::size_t end = source.span_end(i);
            if (end != std::string::npos) i = end;
            continue;
        }
        if (c == '{' && depth == 0 && top_word == "Diagnostic_signals") {
            // The reader skips this body by counting braces alone: a comment in it counts
            // only where it closes before the brace that ends the count.
            const std::size_t end = braced_end(text, i);
            open_section = top_word;
            depth = 1;
            for (++i; i < end; ++i) {
                if (Parser::is_blank(text[i])) continue;
                if (source.starts_comment(i)) {
                    bool closed = true;
                    const std::size_t last = source.span_end(i, &closed);
                    if (closed && last < end) {
                        waiting.push_back(
                            {comment_text(std::string_view(text).substr(i, last - i + 1)),
                             0,
                             depth,
                             false,
                             false,
                             last + 1,
                             {}});
                        i = last;
                        continue;
                    }
                }
                settle(i);
            }
            settle(i);
            depth = 0;
            statement.clear();
            continue;
        }
        if (c == '{') {
            if (depth == 0) open_section = std::string(section_keyword(top_word));
            ++depth;
        } else if (c == '}') {
            if (closes_section(i))
                depth = 0;
            else if (depth > 1)
                --depth;
            if (depth == 0) statement.clear();
        } else if (depth == 0 && c == ';') {
            statement.clear();
        } else if (depth == 0 && word_char(c)) {
            top_word.clear();
            while (i < n && word_char(text[i]))
                top_word += text[i++];
            --i;
            if (statement.empty()) statement = top_word;
        }
    }
    settle(n);
}

void SourceComments::write(std::size_t index, int indent, std::string& out) {
    Comment& comment = comments_[index];
    if (comment.written) return;
    comment.written = true;
    out.append(static_cast<std::size_t>(indent) * 2, ' ');
    out += comment.text;
    out += '\n';
}

template <typename Take> void SourceComments::write_while(Take take, int indent, std::string& out) {
    if (open_ == nullptr) return;
    for (; cursor_ < open_->size(); ++cursor_) {
        const std::size_t index = (*open_)[cursor_];
        if (!comments_[index].written && !take(comments_[index])) return;
        write(index, indent, out);
    }
}

void SourceComments::drop_before(std::size_t end) {
    for (Comment& c : comments_)
        if (c.end <= end) c.written = true;
}

bool SourceComments::write_head(std::string_view first_keyword, std::string& out) {
    const std::size_t before = out.size();
    for (std::size_t i = 0; i < comments_.size() && comments_[i].head; ++i)
        write(i, 0, out);
    // Those in front of the first statement written end up on top as well: read again, they
    // are the opening comment.
    if (const auto at = before_keyword_.find(std::string(first_keyword));
        at != before_keyword_.end())
        for (const std::size_t index : at->second)
            write(index, 0, out);
    return out.size() != before;
}

void SourceComments::begin(std::string_view keyword, std::string& out) {
    const std::string key(keyword);
    if (const auto at = before_keyword_.find(key); at != before_keyword_.end())
        for (const std::size_t index : at->second)
            write(index, 0, out);
    const auto inside = inside_.find(key);
    open_ = inside == inside_.end() ? nullptr : &inside->second;
    cursor_ = 0;
}

void SourceComments::before_line(std::int32_t line, int indent, std::string& out) {
    write_while([line](const Comment& c) { return c.anchor_line != 0 && c.anchor_line <= line; },
                indent, out);
}

void SourceComments::before_word(std::string_view word, std::int32_t item_line,
                                 std::int32_t next_line, int indent, std::string& out) {
    if (open_ == nullptr) return;
    for (std::size_t k = cursor_; k < open_->size(); ++k) {
        Comment& c = comments_[(*open_)[k]];
        if (next_line != 0 && c.anchor_line >= next_line) return;
        if (c.depth > 1 && c.anchor_line > item_line && c.anchor_word == word)
            write((*open_)[k], indent, out);
    }
}

void SourceComments::item_end(std::int32_t next_line, int indent, std::string& out) {
    write_while(
        [next_line](const Comment& c) {
            return c.depth > 1 && (next_line == 0 || c.anchor_line < next_line);
        },
        indent, out);
}

void SourceComments::section_end(int indent, std::string& out) {
    write_while([](const Comment&) { return true; }, indent, out);
    open_ = nullptr;
}

void SourceComments::write_rest(std::string& out) {
    bool first = true;
    for (std::size_t i = 0; i < comments_.size(); ++i) {
        if (comments_[i].written) continue;
        if (first) out += '\n';
        first = false;
        write(i, 0, out);
    }
}

} // namespace tarvek::ldf
