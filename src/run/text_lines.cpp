#include "run/text_lines.h"

namespace tarvek {

TextSelection select_line(std::string_view text, int line) {
    TextSelection s;
    if (line < 1) return s;
    int current = 1;
    std::size_t pos = 0;
    while (current < line) {
        const std::size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos) return s;
        pos = lf + 1;
        ++current;
    }
    if (pos > text.size() || (pos == text.size() && line > 1)) return s;
    const std::size_t lf = text.find('\n', pos);
    s.start = pos;
    s.end = lf == std::string_view::npos ? text.size() : lf;
    if (s.end > s.start && text[s.end - 1] == '\r') --s.end; // CR LF: select the text alone
    s.found = true;
    return s;
}

} // namespace tarvek
