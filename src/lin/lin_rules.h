#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lin/lin_frame_record.h"

namespace tarvek {

inline constexpr std::uint8_t sync_byte = 0x55;
inline constexpr std::uint8_t wakeup_byte = 0x80;

std::string_view state_text(FrameState state);
std::string_view checksum_model_text(ChecksumModel model);
// "COM 1" .. "COM 6"; any other number shows as "COM 1".
std::string_view port_text(std::uint8_t port);
// "COM2": the name of port `number` as the profile, the device texts and the several-bus
// views spell it (any number, unlike the log's cell).
std::string com_port_name(std::uint8_t number);

// Protected identifier of identifier 0..63: parity P0 in bit 6, P1 in bit 7.
const std::array<std::uint8_t, 64>& protected_id_table();
inline std::uint8_t protected_id(std::uint8_t id) {
    return protected_id_table()[id & 0x3F];
}

std::uint8_t classic_checksum(std::span<const std::uint8_t> data);
std::uint8_t enhanced_checksum(std::uint8_t pid, std::span<const std::uint8_t> data);

// Classic is tried first, so a frame whose two checksums agree counts as classic.
ChecksumModel detect_checksum_model(std::uint8_t pid, std::span<const std::uint8_t> data,
                                    std::uint8_t received_checksum);

// "00 55 50": lower-case hex bytes separated by blanks, for the command line's JSON and the
// run dialog (the log's cells end every byte with a blank, see monitor/row_texts.h).
std::string hex_bytes(std::span<const std::uint8_t> bytes);

// Response length coded by the identifier bits 5 and 4 (the LIN 1.x rule): 8, 4 or 2 bytes.
std::uint8_t lin1x_response_length(std::uint8_t id_or_pid);

// Bits a record took on the wire, for the bus load: break and delimiter, then 10 bits (start,
// eight data, stop) for each of sync, identifier, data bytes and checksum. A record that
// does not start with a break (noise, a wake-up) counts its header bytes up to the last
// non-zero one, and what its data holds.
std::uint32_t wire_bits(const LinFrameRecord& record, std::uint32_t break_bits = 13,
                        std::uint32_t delimiter_bits = 1);

} // namespace tarvek
