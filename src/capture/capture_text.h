#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "lin/lin_frame_record.h"

namespace tarvek {

// Reading back the texts the views and the command line write for a record.

// Hex bytes separated by blanks ("00 55 c1", upper or lower case) into `out`; false when a
// token is no hex byte or there are more than `capacity`. `count` gets how many were read.
bool parse_hex_bytes(std::string_view text, std::uint8_t* out, std::size_t capacity,
                     std::size_t& count);
// A state's display text back to its code; "" is ok. Empty for a text no state has.
std::optional<FrameState> state_from_text(std::string_view text);
// "enhanced", "classic"; anything else unknown.
ChecksumModel model_from_text(std::string_view text);
// "COM 3" (or "COM3") to 3; anything else 1, as the views show it.
std::uint8_t port_from_text(std::string_view text);
// A decimal number of seconds ("12.345678", "-0.5", "1e-3") to microseconds.
std::optional<std::int64_t> microseconds_from_text(std::string_view text);

std::string_view trim(std::string_view text);

} // namespace tarvek
