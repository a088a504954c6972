/*
 * Writes trace entries as a pcapng file of LINKTYPE_LIN packets that PcapReader can read back. The
 * constructor puts out the section header and the first interface descriptions. write_entry() then
 * builds an event or frame packet, and put_packet() stamps it and wraps it in an enhanced packet
 * block, describing further interfaces first if the port needs them. What the pseudo-header cannot
 * express travels as comments in the block's options, and their wording must stay in step with
 * PcapReader::packet_options().
 */
#include "capture/pcapng_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "capture/pcap_reader.h"
#include "lin/lin_rules.h"

namespace tarvek {

// The file is written little-endian, whatever the host.
namespace {
void pad4(std::vector<std::uint8_t>& out) {
    // Padding goes by the size of the whole vector, so each buffer has to start on a four-byte
    // boundary of the block it ends up in.
    while (out.size() % 4)
        out.push_back(0);
}
// Every block: type, total length, body, total length again.
std::vector<std::uint8_t> block(std::uint32_t type, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out;
    // The body must already be padded, as the total has to be a multiple of four. A frame with 5
    // data bytes and no options has a body of 20 + 16 = 36 bytes and a total of 48.
    const auto total = static_cast<std::uint32_t>(12 + body.size());
    put_le32(out, type);
    put_le32(out, total);
    out.insert(out.end(), body.begin(), body.end());
    put_le32(out, total);
    return out;
}
} // namespace

std::uint8_t lin_error_bits(const LinFrameRecord& record) {
    std::uint8_t bits = 0;
    switch (record.state) {
    case FrameState::no_answer:
        bits |= lin_error::no_slave_response;
        break;
    case FrameState::timeout:
        // A slave that began its answer did respond: the answer broke off, as a frame whose
        // end never came.
        bits |= record.data_length > 0 && record.data_length <= 8 ? lin_error::framing
                                                                  : lin_error::no_slave_response;
        break;
    case FrameState::sync_break:
    case FrameState::second_start_byte:
    case FrameState::wrong_end_byte:
        bits |= lin_error::framing;
        break;
    case FrameState::checksum:
        bits |= lin_error::checksum;
        break;
    case FrameState::wrong_frame:
        bits |= lin_error::invalid_id;
        break;
    // The remaining states set no error bit; where the reader would not arrive at the same state,
    // pcapng_comments() adds it as text.
    default:
        break;
    }
    // The parity bits of the identifier byte, as received, against those it should carry.
    const std::uint8_t pid = record.protected_id();
    // The parity is worked out again from the six identifier bits: a received 0x7C has identifier
    // 0x3C, whose protected form is 0x3C, so the bit is set. After a sync break state the
    // identifier byte is not judged.
    if (record.state != FrameState::sync_break && protected_id(pid & 0x3F) != pid)
        bits |= lin_error::parity;
    return bits;
}

std::vector<std::uint8_t> lin_event_packet(std::uint32_t code) {
    LinPseudoHeader header;
    header.payload_length = 4;
    header.message_type = LinPseudoHeader::event_message;
    std::vector<std::uint8_t> packet(LinPseudoHeader::size + 4);
    header.write(packet.data());
    // The shifts of 24, 16, 8 and 0 store 0xB0B00004 as B0 B0 00 04.
    for (int i = 0; i < 4; ++i)
        packet[LinPseudoHeader::size + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(code >> (24 - 8 * i));
    return packet;
}

std::vector<std::uint8_t> lin_packet(const LinFrameRecord& record) {
    if (record.is_wakeup()) return lin_event_packet(lin_event::wakeup_by_signal);
    // A data length above 8 is written as no data at all, since the reader refuses frames with
    // more than 8 bytes.
    const std::size_t length = record.data_length <= 8 ? record.data_length : 0;
    LinPseudoHeader header;
    header.payload_length = static_cast<std::uint8_t>(length);
    // Any model other than these two leaves the type at 0, meaning not known.
    if (record.checksum_model == ChecksumModel::classic)
        header.checksum_type = LinPseudoHeader::classic_checksum;
    if (record.checksum_model == ChecksumModel::enhanced)
        header.checksum_type = LinPseudoHeader::enhanced_checksum;
    header.pid = record.protected_id();
    header.checksum = record.checksum();
    header.errors = lin_error_bits(record);
    std::vector<std::uint8_t> packet(LinPseudoHeader::size + length);
    header.write(packet.data());
    std::copy(record.data, record.data + length, packet.begin() + LinPseudoHeader::size);
    return packet;
}

PcapngWriter::PcapngWriter(std::FILE* file, std::int64_t start_unix_us,
                           const std::vector<std::string>& interface_names)
    : FileRecordWriter(file), start_us_(start_unix_us) {
    std::vector<std::uint8_t> shb;
    put_le32(shb, pcapng_byte_order_magic);
    put_le16(shb, 1);
    put_le16(shb, 0);
    put_le32(shb, 0xFFFFFFFF); // section length unknown (-1 as 64 bits)
    put_le32(shb, 0xFFFFFFFF);
    put_block(block(pcapng_block::section_header, shb));
    // One interface is described even without names, so a log with no rows still gives a capture
    // with a LIN interface.
    put_interface(interface_names.empty() ? std::string_view{} : interface_names[0]);
    for (std::size_t i = 1; i < interface_names.size(); ++i)
        put_interface(interface_names[i]);
}

bool PcapngWriter::put_interface(std::string_view name) {
    std::vector<std::uint8_t> idb;
    put_le16(idb, linktype_lin);
    put_le16(idb, 0);
    put_le32(idb, 0); // no snapshot limit
    if (!name.empty()) {
        // The option's length field has 16 bits, so a longer name is cut instead of having its
        // length wrap.
        const std::size_t size = std::min<std::size_t>(name.size(), 0xFFFF);
        put_le16(idb, pcapng_option::if_name);
        put_le16(idb, static_cast<std::uint16_t>(size));
        idb.insert(idb.end(), name.begin(), name.begin() + static_cast<long>(size));
        pad4(idb);
    }
    // This must match the microseconds that put_packet() writes.
    put_le16(idb, pcapng_option::if_tsresol); // 10^-6 s
    put_le16(idb, 1);
    idb.push_back(6);
    pad4(idb);
    put_le32(idb, pcapng_option::end_of_options);
    // The count is also the number of the next interface, because packets refer to descriptions by
    // their order in the file.
    ++interfaces_;
    return put_block(block(pcapng_block::interface_description, idb));
}

bool PcapngWriter::put_packet(std::uint8_t port, const std::vector<std::uint8_t>& packet,
                              double seconds, const std::vector<std::uint8_t>& options) {
    // Port 0 is no port: such a record stays on the first interface.
    const std::size_t interface = port > 0 ? port - 1u : 0u;
    // An interface has to be described before the first packet that names it. If port 3 turns up
    // when one interface exists, two unnamed ones are added, so that index 2 is valid.
    while (interfaces_ <= interface)
        if (!put_interface({})) return false;
    // Row times are relative to the start: 0.25 s after a start of 1,000,000 us is stamped
    // 1,250,000.
    const auto stamp = static_cast<std::uint64_t>(start_us_ + std::llround(seconds * 1e6));
    std::vector<std::uint8_t> epb;
    put_le32(epb, static_cast<std::uint32_t>(interface));
    // The upper half goes first even though each half is little-endian.
    put_le32(epb, static_cast<std::uint32_t>(stamp >> 32));
    put_le32(epb, static_cast<std::uint32_t>(stamp));
    // Captured and original length are equal, as packets are not shortened.
    put_le32(epb, static_cast<std::uint32_t>(packet.size()));
    put_le32(epb, static_cast<std::uint32_t>(packet.size()));
    epb.insert(epb.end(), packet.begin(), packet.end());
    pad4(epb);
    epb.insert(epb.end(), options.begin(), options.end());
    return put_block(block(pcapng_block::enhanced_packet, epb));
}

namespace {
void put_comment(std::vector<std::uint8_t>& options, std::string_view text) {
    put_le16(options, pcapng_option::comment);
    put_le16(options, static_cast<std::uint16_t>(text.size()));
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
        // The reader takes comments of fewer than 96 bytes and scans for this exact wording, so
        // the buffer size and the format must change together with it.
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
    // The reader's own mapping is run on the bits to be written, and a state that would not
    // survive is spelled out. A timeout with 3 data bytes is written as a framing error, which
    // reads back as wrong_end_byte, so it gets a comment.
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
    // Options are optional in the block, so without comments not even an end marker is written.
    if (comments.empty())
        return put_packet(entry.record.port, lin_packet(entry.record), seconds, {});
    std::vector<std::uint8_t> options;
    // The LIN error bits have none for a frame that is merely slow; the block's flags word
    // has one for a packet too long, and a comment carries the measured time.
    if (entry.timing.too_long()) {
        // The reader restores the timing when it finds this flag together with the frame comment,
        // so both are written under the same condition.
        put_le16(options, pcapng_option::epb_flags);
        put_le16(options, 4);
        put_le32(options, epb_packet_too_long);
    }
    for (const std::string& comment : comments)
        put_comment(options, comment);
    put_le32(options, pcapng_option::end_of_options);
    return put_packet(entry.record.port, lin_packet(entry.record), seconds, options);
}

} // namespace tarvek
