/*
 * Turns a LINKTYPE_LIN capture into CaptureRecords, one for each successful read(). The first call
 * runs start(), which tells pcapng from pcap by the first four bytes. After that, a loop over
 * blocks or packets runs until one of them yields a record, the input ends or something fails.
 * Both formats meet in packet(), which decodes the pseudo-header; for pcapng enhanced packets,
 * packet_options() then refines the record. Byte order and the interface list are shared state:
 * they must be set before any packet is decoded, and each pcapng section header sets them anew.
 */
#include "capture/pcap_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "capture/capture_text.h"
#include "capture/pcap_format.h"
#include "capture/pcapng_writer.h"
#include "lin/lin_rules.h"

namespace tarvek {

namespace {
std::string at_byte(std::uint64_t offset) {
    return " at byte " + std::to_string(offset);
}

// Time stamp units to microseconds; false for a stamp past what a signed count of
// microseconds holds (a reader of the 64 bits as signed would see a negative time).
bool to_microseconds(std::uint64_t stamp, bool decimal, std::uint8_t exponent, std::int64_t& us) {
    std::uint64_t value = 0;
    // Units of a microsecond or coarser are multiplied up: exponent 3 gives a scale of 1000, so a
    // stamp of 5 ms becomes 5000 us. The product is checked, since a large stamp can pass 64 bits.
    if (decimal && exponent <= 6) {
        std::uint64_t scale = 1;
        for (int i = exponent; i < 6; ++i)
            scale *= 10;
        if (__builtin_mul_overflow(stamp, scale, &value)) return false;
    } else if (decimal) {
        // Finer units are divided down and the remainder is dropped: with exponent 9 the scale is
        // 1000, and 1,234,567 ns becomes 1234 us. The scale stays at UINT64_MAX rather than
        // wrapping round to a small, wrong divisor.
        std::uint64_t scale = 1;
        for (int i = 6; i < exponent && i < 26; ++i)
            scale = scale > UINT64_MAX / 10 ? UINT64_MAX : scale * 10;
        value = stamp / scale;
    } else {
        // Binary units: with exponent 10, a stamp of 1536 is 1.5 s, or 1,500,000 us. The limit of
        // 9e18 lies a little below 2^63, so that llround() gets a value its result can hold.
        const long double scaled = std::ldexp(static_cast<long double>(stamp), -exponent) * 1e6L;
        if (!(scaled < 9e18L)) return false;
        value = static_cast<std::uint64_t>(std::llround(scaled));
    }
    if (value > static_cast<std::uint64_t>(INT64_MAX)) return false;
    us = static_cast<std::int64_t>(value);
    return true;
}
} // namespace

// The order of the tests is a ranking, because a record has one state while several bits may be
// set: 0x09 (checksum and no response) gives checksum. pcapng_comments() in the writer calls this
// same function to find out which states need a comment, so a change here also changes what gets
// written.
FrameState state_from_lin_errors(std::uint8_t errors, std::size_t length) {
    if (errors & lin_error::checksum) return FrameState::checksum;
    // Data that arrived before the silence makes it a broken-off answer instead of a missing one.
    if (errors & lin_error::no_slave_response)
        return length == 0 ? FrameState::no_answer : FrameState::timeout;
    if (errors & lin_error::invalid_id) return FrameState::wrong_frame;
    if (errors & (lin_error::framing | lin_error::overflow))
        return length == 0 ? FrameState::sync_break : FrameState::wrong_end_byte;
    // A parity error alone: the identifier byte shows it, as the receive path leaves it.
    return FrameState::ok;
}

PcapReader::PcapReader(std::unique_ptr<CaptureInput> input) : CaptureReader(std::move(input)) {
    origin_ = 0; // packet times are wall-clock times
}

std::uint16_t PcapReader::u16(const std::uint8_t* p) const {
    return big_endian_ ? load_be16(p) : load_le16(p);
}

std::uint32_t PcapReader::u32(const std::uint8_t* p) const {
    return big_endian_ ? load_be32(p) : load_le32(p);
}

bool PcapReader::start() {
    started_ = true;
    // An input with no bytes and one with one to three bytes fail with different messages.
    if (!input_->need(4)) {
        if (input_->available() == 0) return fail("the file is empty: no capture in it");
        return fail("not a pcapng or pcap file: too short");
    }
    // Read as little-endian: a section header's block type reads the same either way, and
    // the pcap magic tells the file's byte order by how it reads.
    const std::uint32_t magic = load_le32(input_->data());
    // The section header is left unread: read_pcapng() takes it as its first block and learns the
    // byte order from it.
    if (magic == pcapng_block::section_header) return true;
    bool nanoseconds = false;
    // A little-endian file starts with the bytes D4 C3 B2 A1 and loads as the first value; a
    // big-endian one loads reversed. The second value of each pair marks fractions counted in
    // nanoseconds.
    if (magic == 0xA1B2C3D4 || magic == 0xA1B23C4D) {
        big_endian_ = false;
        nanoseconds = magic == 0xA1B23C4D;
    } else if (magic == 0xD4C3B2A1 || magic == 0x4D3CB2A1) {
        big_endian_ = true;
        nanoseconds = magic == 0x4D3CB2A1;
    } else {
        return fail("not a pcapng or pcap file (no section header or pcap magic at byte 0)");
    }
    pcapng_ = false;
    if (!input_->need(24)) return fail("truncated pcap file header" + at_byte(0));
    // Of the rest of the 24-byte file header, only the link type at offset 20 is used, and of that
    // word the low 16 bits. It has to be read after big_endian_ is set.
    Interface lin;
    lin.link_type = static_cast<std::uint16_t>(u32(input_->data() + 20) & 0xFFFF);
    lin.exponent = nanoseconds ? 9 : 6;
    if (lin.link_type != linktype_lin)
        return fail("link type " + std::to_string(lin.link_type) + " is not LIN (212)");
    // A pcap file gets exactly one interface, so its records all carry port 1.
    interfaces_.push_back(lin);
    return input_->skip(24);
}

bool PcapReader::read(CaptureRecord& out) {
    if (!started_ && !start()) return false;
    const bool got = pcapng_ ? read_pcapng(out) : read_pcap(out);
    if (got) {
        // Reaching the end after nothing but skipped packets is reported as an error, so that such
        // a file does not pass for an empty log. One decoded record is enough to make the end a
        // normal one, and an error already set keeps its own text.
        ++records_;
    } else if (error().empty() && records_ == 0 && skipped_ > 0) {
        return fail("no LIN packets in the capture (" + std::to_string(skipped_) +
                    " packets of other link types)");
    }
    return got;
}

bool PcapReader::read_pcap(CaptureRecord& out) {
    for (;;) {
        const std::uint64_t at = input_->offset();
        if (!input_->need(16)) {
            // No bytes left at a packet boundary is the normal end; one to fifteen bytes are a
            // header cut short.
            if (input_->available() == 0) return false;
            return fail("truncated packet header" + at_byte(at));
        }
        const std::uint8_t* p = input_->data();
        const std::uint64_t seconds = u32(p);
        const std::uint64_t fraction = u32(p + 4);
        const std::uint32_t length = u32(p + 8);
        // The length comes from the file, so it is held against the window limit before that many
        // bytes are asked for.
        if (length > CaptureInput::window_limit)
            return fail("packet of " + std::to_string(length) + " bytes" + at_byte(at));
        if (!input_->need(16 + std::size_t{length})) return fail("truncated packet" + at_byte(at));
        const Interface& lin = interfaces_[0];
        // Seconds and fraction become one count in the interface's unit: 2 s and 1500 ns give
        // 2,000,001,500, which to_microseconds() turns into 2,000,001 us. A 32-bit number of
        // seconds times 10^9 still fits 64 bits.
        const std::uint64_t stamp =
            seconds * (lin.exponent == 9 ? 1'000'000'000ull : 1'000'000ull) + fraction;
        bool failed = false;
        const bool got = packet(0, stamp, input_->data() + 16, length, at, out, failed);
        // The packet is stepped over whether it gave a record, was skipped or failed. This comes
        // after packet(), which reads the bytes in place and copies what the record keeps.
        input_->skip(16 + std::uint64_t{length});
        if (failed) return false;
        if (got) return true;
    }
}

bool PcapReader::read_section_header(std::uint64_t at) {
    // 28 bytes is the smallest section header block: 8 of type and length, 16 of body and the
    // 4-byte length at the end.
    if (!input_->need(28)) return fail("truncated section header block" + at_byte(at));
    const std::uint8_t* bom = input_->data() + 8;
    // The byte order has to be settled before the caller reads the block length, which is already
    // stored in the new section's order. Sections of one file may differ in it.
    if (load_le32(bom) == pcapng_byte_order_magic)
        big_endian_ = false;
    else if (load_be32(bom) == pcapng_byte_order_magic)
        big_endian_ = true;
    else
        return fail("bad byte-order magic in the section header block" + at_byte(at));
    // Packets name interfaces by their position within the section, counted from zero, so the
    // descriptions of an earlier section must not remain in the list.
    interfaces_.clear();
    port_names_.clear();
    in_section_ = true;
    return true;
}

bool PcapReader::read_interface(const std::uint8_t* body, std::size_t length, std::uint64_t at) {
    // The options start behind 8 fixed bytes, of which the link type is the one field used.
    if (length < 8) return fail("interface description block too short" + at_byte(at));
    Interface iface;
    iface.link_type = u16(body);
    std::string name;
    std::size_t pos = 8;
    while (pos + 4 <= length) {
        const std::uint16_t code = u16(body + pos);
        const std::uint16_t size = u16(body + pos + 2);
        pos += 4;
        if (code == pcapng_option::end_of_options) break;
        if (pos + size > length) return fail("interface option runs past its block" + at_byte(at));
        if (code == pcapng_option::if_name) { // the device the port was on
            name.assign(reinterpret_cast<const char*>(body + pos), size);
        } else if (code == pcapng_option::if_tsresol && size >= 1) {
            // The top bit picks the base and the other seven are the exponent: 0x09 means 10^-9 s,
            // 0x94 means 2^-20 s. The limits of 19 and 63 are the largest powers of ten and of two
            // that an unsigned 64-bit number holds.
            iface.decimal = (body[pos] & 0x80) == 0;
            iface.exponent = body[pos] & 0x7F;
            if (iface.exponent > (iface.decimal ? 19 : 63))
                return fail("time stamp resolution out of range" + at_byte(at));
        } else if (code == pcapng_option::if_tsoffset && size >= 8) {
            // A 64-bit number: its more significant half comes first in a big-endian file.
            std::uint64_t v = u32(body + pos);
            const std::uint64_t w = u32(body + pos + 4);
            v = big_endian_ ? (v << 32 | w) : (w << 32 | v);
            // Within the limits below, the offset in microseconds is at most 4e15, so the
            // multiplication in packet() cannot overflow; the addition there is checked
            // separately.
            iface.offset_s = static_cast<std::int64_t>(v);
            // A larger offset than a few centuries is no clock: refuse it before it overflows.
            if (iface.offset_s > 4'000'000'000 || iface.offset_s < -4'000'000'000)
                return fail("time stamp offset out of range" + at_byte(at));
        }
        // Option values are padded to four bytes, and the size does not count the padding: a name
        // of 5 bytes moves the position on by 8.
        pos += (size + 3u) & ~3u;
    }
    interfaces_.push_back(iface);
    // Names stay in step with interfaces_ by index: an interface without a name option gets an
    // empty entry, so later names do not move to the wrong port.
    port_names_.resize(interfaces_.size());
    port_names_.back() = std::move(name);
    return true;
}

bool PcapReader::read_pcapng(CaptureRecord& out) {
    for (;;) {
        const std::uint64_t at = input_->offset();
        if (!input_->need(8)) {
            if (input_->available() == 0) return false;
            return fail("truncated block header" + at_byte(at));
        }
        // The type is first loaded as little-endian because the section's byte order may not be
        // known yet. A section header's type is the same in both orders; any other type is loaded
        // again below in the section's own order.
        std::uint32_t type = load_le32(input_->data());
        if (type == pcapng_block::section_header) {
            if (!read_section_header(at)) return false;
        } else {
            type = u32(input_->data());
            if (!in_section_) return fail("a block before the first section header" + at_byte(at));
        }
        const std::uint32_t length = u32(input_->data() + 4);
        // The length counts the 12 bytes around the body, so a smaller one would make body_length
        // wrap to a huge number.
        if (length < 12 || length % 4 != 0)
            return fail("bad block length " + std::to_string(length) + at_byte(at));
        const bool wanted =
            type == pcapng_block::section_header || type == pcapng_block::interface_description ||
            type == pcapng_block::enhanced_packet || type == pcapng_block::simple_packet ||
            type == pcapng_block::obsolete_packet;
        // Blocks of other types are stepped over without being loaded, so the window limit does
        // not apply to them and their closing length is not compared.
        if (!wanted) {
            if (!input_->skip(length)) return fail("truncated block" + at_byte(at));
            continue;
        }
        if (length > CaptureInput::window_limit)
            return fail("block of " + std::to_string(length) + " bytes is too large" + at_byte(at));
        if (!input_->need(length)) return fail("truncated block" + at_byte(at));
        const std::uint8_t* block = input_->data();
        if (u32(block + length - 4) != length)
            return fail("block lengths at both ends differ" + at_byte(at));
        const std::uint8_t* body = block + 8;
        const std::size_t body_length = length - 12;
        bool got = false;
        bool failed = false;
        if (type == pcapng_block::interface_description) {
            failed = !read_interface(body, body_length, at);
        } else if (type == pcapng_block::enhanced_packet || type == pcapng_block::obsolete_packet) {
            const bool enhanced = type == pcapng_block::enhanced_packet;
            if (body_length < 20) {
                // fail() gives false, so its negation sets the flag. The loop then still passes
                // the common skip at the bottom before it returns.
                failed = !fail("packet block too short" + at_byte(at));
            } else {
                // The two packet blocks differ here: an enhanced packet has a 32-bit interface
                // number, the obsolete one a 16-bit number followed by another field. The stamp,
                // the captured length and the data stand at the same offsets in both.
                const std::size_t iface = enhanced ? u32(body) : u16(body);
                // The more significant half comes first in either byte order, unlike the 64-bit
                // if_tsoffset.
                const std::uint64_t stamp =
                    std::uint64_t{u32(body + 4)} << 32 | std::uint64_t{u32(body + 8)};
                const std::uint32_t captured = u32(body + 12);
                if (captured > body_length - 20)
                    failed = !fail("packet runs past its block" + at_byte(at));
                else
                    got = packet(iface, stamp, body + 20, captured, at, out, failed);
                // The options start behind the padded data: 13 captured bytes take up 16, so they
                // begin at 36. They are read after packet() because they amend the record it
                // filled.
                const std::size_t padded = 20 + ((captured + 3u) & ~std::size_t{3});
                if (got && enhanced && padded < body_length)
                    packet_options(body + padded, body_length - padded, out);
            }
        } else if (type == pcapng_block::simple_packet) {
            if (body_length < 4) {
                failed = !fail("packet block too short" + at_byte(at));
            } else {
                // The block holds the packet's original length, which can be greater than what was
                // kept; taking the smaller of the two also leaves out the padding.
                const std::size_t captured = std::min<std::size_t>(u32(body), body_length - 4);
                // A simple packet has no time of its own: it keeps the time of the one before.
                const std::int64_t before = last_time_us_;
                // Simple packets belong to interface 0. The stamp of 0 is a filler, and as
                // packet() stores the time it derives in last_time_us_, the earlier value is put
                // back afterwards. With no packet before it, the time is 0.
                got = packet(0, 0, body + 4, captured, at, out, failed);
                if (got) out.time_us = last_time_us_ = before;
            }
        }
        input_->skip(length);
        if (failed) return false;
        if (got) return true;
    }
}

void PcapReader::packet_options(const std::uint8_t* options, std::size_t length,
                                CaptureRecord& out) const {
    // Event records hold no received frame that the options could amend.
    if (out.event != CaptureEvent::none || out.record.data_length > 8) return;
    bool too_long = false;
    float frame_bits = 0;
    float limit_bits = 0;
    bool timed = false;
    LinFrameRecord& r = out.record;
    for (std::size_t pos = 0; pos + 4 <= length;) {
        const std::uint16_t code = u16(options + pos);
        const std::uint16_t size = u16(options + pos + 2);
        pos += 4;
        // A broken option ends the search without an error, unlike in read_interface(): the packet
        // is already decoded, and the record keeps what was found so far.
        if (code == pcapng_option::end_of_options || size > length - pos) break;
        if (code == pcapng_option::epb_flags && size == 4)
            too_long = (u32(options + pos) & epb_packet_too_long) != 0;
        // Only the comments the writer puts there say more about the record; any other
        // writer's comment is passed over.
        if (code == pcapng_option::comment && size < 96) {
            // Copied into a string because sscanf() needs a terminating null, which option text
            // does not carry.
            const std::string text(reinterpret_cast<const char*>(options + pos), size);
            const std::string_view view(text);
            std::size_t count = 0;
            // The bytes are parsed into this buffer first, so a comment that does not hold exactly
            // three leaves the record's header alone.
            std::uint8_t header[3];
            // "frame 130.5 bit times, longer than 124.0" gives both numbers; they count if they
            // are finite and the frame is longer than a positive limit.
            if (std::sscanf(text.c_str(), "frame %f bit times, longer than %f", &frame_bits,
                            &limit_bits) == 2)
                timed = std::isfinite(frame_bits) && std::isfinite(limit_bits) &&
                        frame_bits > limit_bits && limit_bits > 0;
            else if (view.substr(0, 7) == "header " &&
                     parse_hex_bytes(view.substr(7), header, 3, count) && count == 3)
                std::copy(header, header + 3, r.header);
            else if (view.substr(0, 6) == "state ")
                r.state = state_from_text(view.substr(6)).value_or(r.state);
            else if (view == pcapng_cut_comment)
                out.cut = true;
        }
        pos += (size + 3u) & ~3u;
    }
    // The timing needs both the flag and a usable comment, so either one alone sets nothing. The
    // header, state and cut comments work without the flag.
    if (!too_long || !timed) return;
    out.timing.measured = true;
    out.timing.frame_bits = frame_bits;
    out.timing.limit_bits = limit_bits;
    // The mark holds the frame's time alone; the spaces were not kept.
    out.timing.response_bits = std::nanf("");
    out.timing.interbyte_bits = std::nanf("");
}

bool PcapReader::packet(std::size_t interface, std::uint64_t stamp, const std::uint8_t* data,
                        std::size_t length, std::uint64_t at, CaptureRecord& out, bool& failed) {
    // There are three outcomes: true with a record in out, false for a packet passed over, and
    // false with failed set for a fault that ends the reading.
    record_at_ = at;
    if (interface >= interfaces_.size()) {
        failed = !fail("packet of interface " + std::to_string(interface) +
                       ", which the section does not describe" + at_byte(at));
        return false;
    }
    const Interface& iface = interfaces_[interface];
    // Tested before the size, since packets of another link type have no LIN pseudo-header to
    // measure.
    if (iface.link_type != linktype_lin) {
        ++skipped_;
        return false;
    }
    if (length < LinPseudoHeader::size) {
        failed = !fail("LIN packet of " + std::to_string(length) +
                       " bytes, shorter than its header" + at_byte(at));
        return false;
    }
    out = CaptureRecord{};
    std::int64_t stamp_us = 0;
    // The interface's offset is added after the conversion: 1,500,000 us with an offset of -1 s
    // gives 500,000 us.
    if (!to_microseconds(stamp, iface.decimal, iface.exponent, stamp_us) ||
        __builtin_add_overflow(stamp_us, iface.offset_s * 1'000'000, &out.time_us)) {
        failed = !fail("time stamp out of range (past 2^63 - 1 us)" + at_byte(at));
        return false;
    }
    // The port has eight bits, so from the 255th interface on all records show port 255.
    out.record.port = static_cast<std::uint8_t>(std::min<std::size_t>(interface + 1, 255));
    const LinPseudoHeader header = LinPseudoHeader::read(data);
    // The field has four bits and can say up to 15; frames with more than 8 are refused below,
    // before the copy into the record.
    const std::size_t payload = header.payload_length;
    const std::uint8_t* bytes = data + LinPseudoHeader::size;
    if (header.message_type == LinPseudoHeader::event_message) {
        // An event packet too short for its code gets 0, which matches no known event, and is
        // skipped rather than refused.
        const std::uint32_t event = length >= LinPseudoHeader::size + 4 ? load_be32(bytes) : 0;
        if (event == lin_event::wakeup_by_signal) {
            out.event = CaptureEvent::wakeup;
            // The whole record is replaced here, so the port set above is handed through.
            out.record = wakeup_record(out.record.port);
        } else if (event == lin_event::go_to_sleep) {
            // The interface told the command, not its bytes: an event, not a frame.
            out.event = CaptureEvent::go_to_sleep;
            out.record = bus_sleep_record(out.record.port);
        } else if (event == lin_event::sleep_by_inactivity) {
            out.event = CaptureEvent::bus_sleep;
            out.record = bus_sleep_record(out.record.port);
        } else {
            ++skipped_;
            return false;
        }
        last_time_us_ = out.time_us;
        return true;
    }
    if (header.message_type != LinPseudoHeader::frame_message) {
        ++skipped_;
        return false;
    }
    // A length field that disagrees with the packet either way loses bytes or invents them.
    if (payload > 8 || LinPseudoHeader::size + payload != length) {
        failed = !fail("LIN packet with " + std::to_string(payload) + " data bytes in " +
                       std::to_string(length) + " bytes" + at_byte(at));
        return false;
    }
    LinFrameRecord& r = out.record;
    // The pseudo-header has no break or sync byte, so the regular ones are filled in; a header
    // comment may replace them in packet_options().
    r.header[0] = 0x00;
    r.header[1] = sync_byte;
    r.header[2] = header.pid;
    r.data_length = static_cast<std::uint8_t>(payload);
    std::memcpy(r.data, bytes, payload);
    // The checksum goes directly behind the data: at index 5 for five data bytes, at index 0 for
    // none.
    r.data[payload] = header.checksum;
    // The header's checksum types are the record's model codes; the fourth value names none.
    static_assert(LinPseudoHeader::classic_checksum == code(ChecksumModel::classic));
    static_assert(LinPseudoHeader::enhanced_checksum == code(ChecksumModel::enhanced));
    const auto model = checksum_model_from_code(header.checksum_type);
    if (!model) {
        failed =
            !fail("LIN packet with checksum type " + std::to_string(header.checksum_type) +
                  ", which is none of 0 (unknown), 1 (classic) and 2 (enhanced)" + at_byte(at));
        return false;
    }
    r.checksum_model = *model;
    r.state = state_from_lin_errors(header.errors, payload);
    // Set once nothing can fail any more, so the time a simple packet takes over comes from a
    // packet that gave a record.
    last_time_us_ = out.time_us;
    return true;
}

} // namespace tarvek
