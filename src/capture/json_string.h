#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvek {

// Reads the JSON string whose opening quote stands at text[at] and appends its characters to
// `out`: escapes decoded, \u as UTF-8 with surrogate pairs joined. Returns null with `at` past
// the closing quote, or the reason the text is no JSON string.
const char* read_json_string(std::string_view text, std::size_t& at, std::string& out);

} // namespace tarvek
