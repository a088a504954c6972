#pragma once

#include <array>
#include <cstdint>

namespace tarvek {

// The master request frames (identifier 0x3C) of the node configuration services:
// NAD, PCI, SID and five data bytes. A positive answer carries RSID = SID + 0x40.
namespace node_config {
inline constexpr std::uint8_t sid_assign_nad = 0xB0;
inline constexpr std::uint8_t sid_assign_frame_id = 0xB1;
inline constexpr std::uint8_t unassigned_pid = 0x40;

using Request = std::array<std::uint8_t, 8>;

inline Request assign_nad(std::uint8_t initial_nad, unsigned supplier_id, unsigned function_id,
                          std::uint8_t new_nad) {
    return {initial_nad,
            0x06,
            sid_assign_nad,
            static_cast<std::uint8_t>(supplier_id & 0xFF),
            static_cast<std::uint8_t>(supplier_id >> 8),
            static_cast<std::uint8_t>(function_id & 0xFF),
            static_cast<std::uint8_t>(function_id >> 8),
            new_nad};
}

// An unassign sends the same request with the protected identifier 0x40.
inline Request assign_frame_id(std::uint8_t nad, unsigned supplier_id, unsigned message_id,
                               std::uint8_t protected_id) {
    return {nad,
            0x06,
            sid_assign_frame_id,
            static_cast<std::uint8_t>(supplier_id & 0xFF),
            static_cast<std::uint8_t>(supplier_id >> 8),
            static_cast<std::uint8_t>(message_id & 0xFF),
            static_cast<std::uint8_t>(message_id >> 8),
            protected_id};
}
} // namespace node_config

} // namespace tarvek
