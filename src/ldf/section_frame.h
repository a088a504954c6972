#pragma once

#include <string>

#include "ldf/parser.h"

namespace tarvek::ldf {

// The loop shared by the sections whose entries read "name : ...": characters gather into
// the name until ':', which hands the entry to `entry`; the loop ends on the '}' of the
// section, and what is left of a name then is garbage.
template <typename Entry> void read_named_entries(Parser& parser, std::size_t& pos, Entry entry) {
    std::string word;
    while (pos < parser.text.size() && parser.text[pos] != '}') {
        if (!parser.at_blank(pos)) {
            if (parser.text[pos] == ':') {
                entry(pos, std::move(word));
                word.clear();
            } else {
                word += parser.text[pos];
            }
        }
        ++pos;
    }
    if (!word.empty()) parser.add_error(pos, "Garbage at the end of the block");
}

// The same for entries that read "name { ... }": the name runs up to '{'.
template <typename Entry> void read_braced_entries(Parser& parser, std::size_t& pos, Entry entry) {
    std::string word;
    while (pos < parser.text.size() && parser.text[pos] != '}') {
        if (!parser.at_blank(pos)) {
            if (parser.text[pos] == '{') {
                entry(pos, std::move(word));
                word.clear();
            } else {
                word += parser.text[pos];
            }
        }
        ++pos;
    }
    if (!word.empty()) parser.add_error(pos, "Garbage at the end of the block");
}

} // namespace tarvek::ldf
