#pragma once

#include <algorithm>
#include <string>

#include "ldf/ldf.h"
#include "ldf/parser.h"

namespace tarvek::ldf {

// The loop shared by the sections: characters gather into the name until `name_end`, which
// hands the entry to `entry`; the loop ends on the '}' of the section, and what is left of a
// name then is garbage.
template <typename Entry>
void read_entries_up_to(Parser& parser, std::size_t& pos, char name_end, Entry entry) {
    std::string word;
    while (pos < parser.text.size() && parser.text[pos] != '}') {
        if (!parser.at_blank(pos)) {
            if (parser.text[pos] == name_end) {
                entry(pos, std::move(word));
                word.clear();
            } else {
                // A run of plain characters can end no name: it goes in at once.
                const std::size_t end = std::max(parser.plain_run_end(pos), pos + 1);
                word.append(parser.text, pos, end - pos);
                pos = end - 1;
            }
        }
        ++pos;
    }
    if (!word.empty()) parser.add_error(pos, Msg::garbage_in_block);
}

// Entries that read "name : ...".
template <typename Entry> void read_named_entries(Parser& parser, std::size_t& pos, Entry entry) {
    read_entries_up_to(parser, pos, ':', std::move(entry));
}

// The same for entries that read "name { ... }": the name runs up to '{'.
template <typename Entry> void read_braced_entries(Parser& parser, std::size_t& pos, Entry entry) {
    read_entries_up_to(parser, pos, '{', std::move(entry));
}

template <typename Take> bool LDF::take_list_items(std::size_t& pos, Take take) {
    const std::vector<ListItem>* items = read_list(pos);
    if (!items) return false;
    for (const ListItem& item : *items)
        if (!item.text.empty()) take(item.text);
    return true;
}

} // namespace tarvek::ldf
