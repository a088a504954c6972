#include "capture/json_string.h"

namespace tarvek {
namespace {

void put_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

const char* hex4(std::string_view text, std::size_t& at, unsigned& out) {
    if (at + 4 > text.size()) return "short \\u escape";
    out = 0;
    for (int k = 0; k < 4; ++k) {
        const char h = text[at++];
        out <<= 4;
        if (h >= '0' && h <= '9')
            out |= static_cast<unsigned>(h - '0');
        else if (h >= 'a' && h <= 'f')
            out |= static_cast<unsigned>(h - 'a' + 10);
        else if (h >= 'A' && h <= 'F')
            out |= static_cast<unsigned>(h - 'A' + 10);
        else
            return "bad \\u escape";
    }
    return nullptr;
}

} // namespace

const char* read_json_string(std::string_view text, std::size_t& at, std::string& out) {
    if (at >= text.size() || text[at] != '"') return "expected a string";
    ++at;
    while (at < text.size()) {
        const char c = text[at++];
        if (c == '"') return nullptr;
        if (static_cast<unsigned char>(c) < 0x20) return "control character in a string";
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (at >= text.size()) break;
        switch (const char e = text[at++]) {
        case '"':
        case '\\':
        case '/':
            out.push_back(e);
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'u': {
            unsigned cp = 0;
            if (const char* why = hex4(text, at, cp)) return why;
            // A surrogate pair makes one character beyond the basic plane.
            if (cp >= 0xD800 && cp < 0xDC00 && text.substr(at, 2) == "\\u") {
                at += 2;
                unsigned low = 0;
                if (const char* why = hex4(text, at, low)) return why;
                if (low < 0xDC00 || low >= 0xE000) return "bad surrogate pair";
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else if (cp >= 0xD800 && cp < 0xE000) {
                return "lone surrogate";
            }
            put_utf8(out, cp);
            break;
        }
        default:
            return "bad escape in a string";
        }
    }
    return "unterminated string";
}

} // namespace tarvek
