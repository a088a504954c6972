#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "monitor/id_filter.h"

namespace tarvek {

// The "ID-Filter" text of the profile: frame identifiers in hex, as the test dialog takes
// them ("3c", "0x3C"), and ranges of them ("10-1f"), separated by blanks, commas or
// semicolons. "3c 10-12" shows only frames 0x10, 0x11, 0x12 and 0x3C.
struct ParsedIdFilter {
    IdFilter filter;
    std::vector<std::string> rejected; // items that are no identifier 00..3f
};

ParsedIdFilter parse_id_filter(std::string_view text);

// What the window shows about the filter: "" when none is set, else
// "ID-Filter: 10 11 12 3c, 5 frames hidden".
std::string id_filter_display(const IdFilter& filter, std::size_t hidden);

// The notice for items that were left out of the filter, "" when there are none.
std::string id_filter_notice(const ParsedIdFilter& parsed);

} // namespace tarvek
