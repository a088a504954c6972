#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarvek {

// Numbers and bytes appended to a text, with the very characters printf writes but without
// its format parsing and locale: the writers of long captures call these for every field,
// into one buffer they reuse.

// "%llu", "%lld".
void append_unsigned(std::string& out, std::uint64_t value);
void append_signed(std::string& out, std::int64_t value);
// "%.Nf" with `decimals` places (0 to 17).
void append_fixed(std::string& out, double value, int decimals);
// "%.Ng" with `precision` significant digits (1 to 17).
void append_general(std::string& out, double value, int precision);
// Lower-case hex pairs separated by blanks ("00 55 c1"), nothing for no bytes.
void append_hex_list(std::string& out, std::span<const std::uint8_t> bytes);

} // namespace tarvek
