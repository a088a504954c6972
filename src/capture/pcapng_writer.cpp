#include "capture/pcapng_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "capture/pcap_reader.h"
#include "lin/lin_rules.h"

namespace tarvek {

namespace {
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void pad4(std::vector<std::uint8_t>& out) {
    while (out.size() % 4)
        out.push_back(0);
}
// Every block: type, total length, body, total length again.
std::vector<std::uint8_t> block(std::uint32_t type, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out;
    const auto total = static_cast<std::uint32_t>(12 + body.size());
    put_u32(out, type);
    put_u32(out, total);
    out.insert(out.end(), body.begin(), body.end());
    put_u32(out, total);
    return out;
}

constexpr std::uint32_t section_header_type = 0x0A0D0D0A;
constexpr std::uint32_t interface_description_type = 1;
constexpr std::uint32_t enhanced_packet_type = 6;

namespace lin_error {
constexpr std::uint8_t no_slave_response = 0x01;
constexpr std::uint8_t framing = 0x02;
constexpr std::uint8_t parity = 0x04;
constexpr std::uint8_t checksum = 0x08;
constexpr std::uint8_t invalid_id = 0x10;
} // namespace lin_error
} // namespace

std::uint8_t lin_error_bits(const LinFrameRecord& record) {
    std::uint8_t bits = 0;
    switch (record.state) {
    case frame_state::no_answer:
        bits |= lin_error::no_slave_response;
        break;
    case frame_state::timeout:
        // A slave that began its answer did respond: the answer broke off, as a frame whose
        // end never came.
        bits |= record.data_length > 0 && record.data_length <= 8 ? lin_error::framing
                                                                  : lin_error::no_slave_response;
        break;
    case frame_state::sync_break:
    case frame_state::second_start_byte:
    case frame_state::wrong_end_byte:
        bits |= lin_error::framing;
        break;
    case frame_state::checksum:
        bits |= lin_error::checksum;
        break;
    case frame_state::wrong_frame:
        bits |= lin_error::invalid_id;
        break;
    default:
        break;
    }
    // The parity bits of the identifier byte, as received, against those it should carry.
    const std::uint8_t pid = record.protected_id();
    if (record.state != frame_state::sync_break && protected_id(pid & 0x3F) != pid)
        bits |= lin_error::parity;
    return bits;
}

std::vector<std::uint8_t> lin_event_packet(std::uint32_t code) {
    return {1,
            0,
            0,
            0,
            static_cast<std::uint8_t>((4 << 4) | (3 << 2)), // four payload bytes, an event
            0,
            0,
            0,
            static_cast<std::uint8_t>(code >> 24),
            static_cast<std::uint8_t>(code >> 16),
            static_cast<std::uint8_t>(code >> 8),
            static_cast<std::uint8_t>(code)};
}

std::vector<std::uint8_t> lin_packet(const LinFrameRecord& record) {
    if (record.is_wakeup()) return lin_event_packet(lin_event::wakeup_by_signal);
    const std::size_t length = record.data_length <= 8 ? record.data_length : 0;
    std::uint8_t checksum_type = 0;
    if (record.checksum_model == checksum_model::classic) checksum_type = 1;
    if (record.checksum_model == checksum_model::enhanced) checksum_type = 2;
    std::array<std::uint8_t, 16> packet = {
        1,
        0,
        0,
        0,
        static_cast<std::uint8_t>((length << 4) | checksum_type), // message type 0: a frame
        record.protected_id(),
        record.checksum(),
        lin_error_bits(record)};
    std::copy(record.data, record.data + length, packet.begin() + 8);
    return {packet.begin(), packet.begin() + 8 + static_cast<long>(length)};
}

PcapngWriter::PcapngWriter(std::FILE* file, std::int64_t start_unix_us,
                           const std::vector<std::string>& interface_names)
    : FileRecordWriter(file), start_us_(start_unix_us) {
    std::vector<std::uint8_t> shb;
    put_u32(shb, 0x1A2B3C4D); // byte-order magic
    put_u16(shb, 1);
    put_u16(shb, 0);
    put_u32(shb, 0xFFFFFFFF); // section length unknown (-1 as 64 bits)
    put_u32(shb, 0xFFFFFFFF);
    put_block(block(section_header_type, shb));
    put_interface(interface_names.empty() ? std::string_view{} : interface_names[0]);
    for (std::size_t i = 1; i < interface_names.size(); ++i)
        put_interface(interface_names[i]);
}

bool PcapngWriter::put_interface(std::string_view name) {
    std::vector<std::uint8_t> idb;
    put_u16(idb, linktype_lin);
    put_u16(idb, 0);
    put_u32(idb, 0); // no snapshot limit
    if (!name.empty()) {
        const std::size_t size = std::min<std::size_t>(name.size(), 0xFFFF);
        put_u16(idb, 2); // if_name
        put_u16(idb, static_cast<std::uint16_t>(size));
        idb.insert(idb.end(), name.begin(), name.begin() + static_cast<long>(size));
        pad4(idb);
    }
    put_u16(idb, 9); // if_tsresol: 10^-6 s
    put_u16(idb, 1);
    idb.push_back(6);
    pad4(idb);
    put_u32(idb, 0); // opt_endofopt
    ++interfaces_;
    return put_block(block(interface_description_type, idb));
}

bool PcapngWriter::put_packet(std::uint8_t port, const std::vector<std::uint8_t>& packet,
                              double seconds, const std::vector<std::uint8_t>& options) {
    // Port 0 is no port: such a record stays on the first interface.
    const std::size_t interface = port > 0 ? port - 1u : 0u;
    while (interfaces_ <= interface)
        if (!put_interface({})) return false;
    const auto stamp = static_cast<std::uint64_t>(start_us_ + std::llround(seconds * 1e6));
    std::vector<std::uint8_t> epb;
    put_u32(epb, static_cast<std::uint32_t>(interface));
    put_u32(epb, static_cast<std::uint32_t>(stamp >> 32));
    put_u32(epb, static_cast<std::uint32_t>(stamp));
    put_u32(epb, static_cast<std::uint32_t>(packet.size()));
    put_u32(epb, static_cast<std::uint32_t>(packet.size()));
    epb.insert(epb.end(), packet.begin(), packet.end());
    pad4(epb);
    epb.insert(epb.end(), options.begin(), options.end());
    return put_block(block(enhanced_packet_type, epb));
}

namespace {
void put_comment(std::vector<std::uint8_t>& options, std::string_view text) {
    put_u16(options, 1); // opt_comment
    put_u16(options, static_cast<std::uint16_t>(text.size()));
    options.insert(options.end(), text.begin(), text.end());
    pad4(options);
}
} // namespace

std::vector<std::string> pcapng_comments(const TraceEntry& entry) {
    std::vector<std::string> comments;
    const LinFrameRecord& r = entry.record;
    // A wake-up is an event packet: nothing of a frame to add.
    if (r.is_wakeup()) return comments;
    if (entry.timing.too_long()) {
        char text[96];
        std::snprintf(text, sizeof text, "frame %.1f bit times, longer than %.1f",
                      static_cast<double>(entry.timing.frame_bits),
                      static_cast<double>(entry.timing.limit_bits));
        comments.emplace_back(text);
    }
    // The pseudo-header holds the identifier byte alone: a break or sync byte that was not
    // what a header starts with would come back as 00 55.
    if (r.header[0] != 0 || r.header[1] != sync_byte) {
        char text[32];
        std::snprintf(text, sizeof text, "header %02x %02x %02x", r.header[0], r.header[1],
                      r.header[2]);
        comments.emplace_back(text);
    }
    const std::size_t n = r.data_length <= 8 ? r.data_length : 0;
    if (state_from_lin_errors(lin_error_bits(r), n) != r.state)
        comments.push_back("state " + std::string(state_text(r.state)));
    if (entry.cut) comments.emplace_back(pcapng_cut_comment);
    return comments;
}

bool PcapngWriter::write_entry(const TraceEntry& entry, double seconds) {
    if (entry.kind == TraceEntry::Kind::bus_sleep)
        return put_packet(entry.record.port, lin_event_packet(lin_event::sleep_by_inactivity),
                          seconds, {});
    if (entry.kind == TraceEntry::Kind::go_to_sleep)
        return put_packet(entry.record.port, lin_event_packet(lin_event::go_to_sleep), seconds, {});
    const std::vector<std::string> comments = pcapng_comments(entry);
    if (comments.empty())
        return put_packet(entry.record.port, lin_packet(entry.record), seconds, {});
    std::vector<std::uint8_t> options;
    // The LIN error bits have none for a frame that is merely slow; the block's flags word
    // has one for a packet too long, and a comment carries the measured time.
    if (entry.timing.too_long()) {
        put_u16(options, 2); // epb_flags
        put_u16(options, 4);
        put_u32(options, epb_packet_too_long);
    }
    for (const std::string& comment : comments)
        put_comment(options, comment);
    put_u32(options, 0); // opt_endofopt
    return put_packet(entry.record.port, lin_packet(entry.record), seconds, options);
}

} // namespace tarvek
