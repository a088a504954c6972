#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The layout of LINKTYPE_LIN captures as pcapng and pcap hold them, shared by the reader and
// the writer. A file names its own byte order: numbers are read and written through the
// explicit helpers below, never as the host happens to store them.
namespace tarvek {

inline std::uint16_t load_le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint16_t load_be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
inline std::uint32_t load_le32(const std::uint8_t* p) {
    return std::uint32_t{load_le16(p)} | std::uint32_t{load_le16(p + 2)} << 16;
}
inline std::uint32_t load_be32(const std::uint8_t* p) {
    return std::uint32_t{load_be16(p)} << 16 | std::uint32_t{load_be16(p + 2)};
}
inline void put_le16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put_le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put_le16(out, static_cast<std::uint16_t>(v));
    put_le16(out, static_cast<std::uint16_t>(v >> 16));
}

inline constexpr std::uint16_t linktype_lin = 212;

// pcapng block types and the section header's byte-order magic.
namespace pcapng_block {
inline constexpr std::uint32_t section_header = 0x0A0D0D0A;
inline constexpr std::uint32_t interface_description = 1;
inline constexpr std::uint32_t obsolete_packet = 2;
inline constexpr std::uint32_t simple_packet = 3;
inline constexpr std::uint32_t enhanced_packet = 6;
} // namespace pcapng_block
inline constexpr std::uint32_t pcapng_byte_order_magic = 0x1A2B3C4D;

// Option codes: any block's, the interface description's, the enhanced packet's.
namespace pcapng_option {
inline constexpr std::uint16_t end_of_options = 0;
inline constexpr std::uint16_t comment = 1;
inline constexpr std::uint16_t epb_flags = 2;
inline constexpr std::uint16_t if_name = 2; // in an interface description block
inline constexpr std::uint16_t if_tsresol = 9;
inline constexpr std::uint16_t if_tsoffset = 14;
} // namespace pcapng_option

// The link-layer error bit of an enhanced packet's epb_flags for a packet too long: a frame
// that took longer than it may.
inline constexpr std::uint32_t epb_packet_too_long = 0x02000000;

// The event codes of LINKTYPE_LIN event packets, most significant byte first in the packet.
namespace lin_event {
inline constexpr std::uint32_t go_to_sleep = 0xB0B00001;
inline constexpr std::uint32_t sleep_by_inactivity = 0xB0B00002;
inline constexpr std::uint32_t wakeup_by_signal = 0xB0B00004;
} // namespace lin_event

// The error bits of the pseudo-header.
namespace lin_error {
inline constexpr std::uint8_t no_slave_response = 0x01;
inline constexpr std::uint8_t framing = 0x02;
inline constexpr std::uint8_t parity = 0x04;
inline constexpr std::uint8_t checksum = 0x08;
inline constexpr std::uint8_t invalid_id = 0x10;
inline constexpr std::uint8_t overflow = 0x20;
} // namespace lin_error

// The 8 bytes in front of each LINKTYPE_LIN packet's data: revision 1, three reserved bytes,
// then payload length (high nibble), message type (two bits) and checksum type (two bits),
// the protected identifier, the checksum and the error bits.
struct LinPseudoHeader {
    static constexpr std::size_t size = 8;
    static constexpr std::uint8_t revision = 1;
    static constexpr std::uint8_t frame_message = 0;
    static constexpr std::uint8_t event_message = 3;
    static constexpr std::uint8_t classic_checksum = 1;
    static constexpr std::uint8_t enhanced_checksum = 2; // 0: not known

    std::uint8_t payload_length = 0; // data bytes after the header; four for an event code
    std::uint8_t message_type = frame_message;
    std::uint8_t checksum_type = 0;
    std::uint8_t pid = 0;
    std::uint8_t checksum = 0;
    std::uint8_t errors = 0;

    static LinPseudoHeader read(const std::uint8_t* in) {
        LinPseudoHeader h;
        h.payload_length = static_cast<std::uint8_t>(in[4] >> 4);
        h.message_type = static_cast<std::uint8_t>((in[4] >> 2) & 3);
        h.checksum_type = static_cast<std::uint8_t>(in[4] & 3);
        h.pid = in[5];
        h.checksum = in[6];
        h.errors = in[7];
        return h;
    }
    void write(std::uint8_t* out) const {
        out[0] = revision;
        out[1] = out[2] = out[3] = 0;
        out[4] = static_cast<std::uint8_t>(payload_length << 4 | (message_type & 3) << 2 |
                                           (checksum_type & 3));
        out[5] = pid;
        out[6] = checksum;
        out[7] = errors;
    }
};

} // namespace tarvek
