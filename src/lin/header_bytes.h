#pragma once

#include <array>
#include <cstdint>

namespace tarvek {

// The break and delimiter as 1 to 3 UART bytes for an interface that takes the whole header
// as bytes (interface kind 2).
struct HeaderBytes {
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t count = 0;
    std::uint32_t break_bits = 13;
    std::uint32_t delimiter_bits = 1;
    bool fell_back = false; // the requested pair was refused and 13/1 used instead
};

inline constexpr const char* header_bytes_error =
    "Error calculating header bytes! Default values for SynchBreak and Delimiter are used!";

// The break and delimiter lengths the transceiver takes, in bit times; a delimiter of 10 and
// pairs longer than 27 or of a multiple of 10 cannot be laid out as header bytes.
inline constexpr std::uint32_t min_break_bits = 11;
inline constexpr std::uint32_t max_break_bits = 26;
inline constexpr std::uint32_t min_delimiter_bits = 1;
inline constexpr std::uint32_t max_delimiter_bits = 16;
inline constexpr std::uint32_t max_header_pair_bits = 27;

// Whether a break/delimiter pair can be laid out as header bytes.
bool header_pair_valid(std::uint32_t break_bits, std::uint32_t delimiter_bits);

// Lays out the pair, or 13/1 when the pair is not valid (fell_back set).
HeaderBytes compute_header_bytes(std::uint32_t break_bits, std::uint32_t delimiter_bits);

// RTS mode: 1 when the delimiter is 10 bits or shorter, 0 for 11..16 bits.
inline std::uint8_t rts_mode(std::uint32_t delimiter_bits) {
    return delimiter_bits <= 10 ? 1 : 0;
}

} // namespace tarvek
