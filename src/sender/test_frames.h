#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvek {

// The frame buffer of the test dialog: byte 0 the plain identifier as typed (the transceiver
// makes the protected identifier of its low six bits), bytes 1..8 the data bytes.
using FrameBuffer = std::array<std::uint8_t, 9>;

// A fixed frame of the dialog: the bytes handed to send frame, their count, the response
// length told to the transceiver and whether the checksum model is forced to classic.
struct FixedFrame {
    std::array<std::uint8_t, 9> bytes;
    int count;
    std::uint8_t expected_length;
};

// Identifier 0x20 with the four data bytes 00 22 33 44, in the chosen model.
inline constexpr FixedFrame test_frame{{0x20, 0x00, 0x22, 0x33, 0x44}, 5, 4};
// The go-to-sleep command: master request 0x3C with eight 0x00, always classic.
inline constexpr FixedFrame sleep_frame{{0x3C, 0, 0, 0, 0, 0, 0, 0, 0}, 9, 8};
// The identifier text read as "%2x": empty gives 0; a text that does not read gives nullopt
// (the caller keeps the byte it had, as the format leaves its target untouched).
std::optional<std::uint8_t> read_identifier(std::string_view text);

// The response length told to the transceiver before "&send": 0 when `length` is the one
// that the identifier codes (8 for 0x30..0x3F, 4 for 0x20..0x2F, 2 below), else `length`.
std::uint8_t expected_response_length(std::uint8_t identifier, unsigned length);

} // namespace tarvek
