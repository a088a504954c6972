#include "app/id_filter_text.h"

#include <cstdio>
#include <optional>

namespace tarvek {

namespace {
std::optional<unsigned> hex_identifier(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.empty() || text.size() > 2) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    if (value > 0x3F) return std::nullopt;
    return value;
}
} // namespace

ParsedIdFilter parse_id_filter(std::string_view text) {
    ParsedIdFilter parsed;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t,;", pos);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find_first_of(" \t,;", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view item = text.substr(start, end - start);
        pos = end;

        const std::size_t dash = item.find('-');
        const auto first = hex_identifier(item.substr(0, dash));
        const auto last =
            dash == std::string_view::npos ? first : hex_identifier(item.substr(dash + 1));
        if (!first || !last || *last < *first) {
            parsed.rejected.emplace_back(item);
            continue;
        }
        for (unsigned id = *first; id <= *last; ++id)
            parsed.filter.ids.set(id);
    }
    return parsed;
}

std::string id_filter_display(const IdFilter& filter, std::size_t hidden) {
    if (!filter.active()) return {};
    std::string text = "ID-Filter:";
    for (unsigned id = 0; id < 64; ++id) {
        if (!filter.ids.test(id)) continue;
        char item[4];
        std::snprintf(item, sizeof item, " %02x", id);
        text += item;
    }
    text += ", " + std::to_string(hidden) + (hidden == 1 ? " frame hidden" : " frames hidden");
    return text;
}

std::string id_filter_notice(const ParsedIdFilter& parsed) {
    if (parsed.rejected.empty()) return {};
    std::string text = "ID-Filter: left out what is no frame identifier 00..3f:";
    for (const std::string& item : parsed.rejected)
        text += " '" + item + "'";
    return text;
}

} // namespace tarvek
