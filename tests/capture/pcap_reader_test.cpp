/*
 * Feeds captures built in memory or written by PcapngWriter to the capture reader and checks the
 * records, events, times and error texts that come out. Builder assembles a file block by block:
 * body() gathers fields in the file's byte order, block() pads and frames them, and lin_bytes()
 * and lin_event() supply the LIN packets inside. A section has to come before its interfaces, and
 * an interface before the packets that name it by its index, counted from 0 in each section.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include "capture/pcap_format.h"
#include "capture/pcap_reader.h"
#include "capture/pcapng_writer.h"
#include "capture_fixtures.h"
#include "scratch_dir.h"

namespace tarvek {
namespace {

using test::lin_frame;
using test::read_bytes;

// Builds pcapng and pcap files byte by byte, in either byte order, as another writer might.
struct Builder {
    bool big = false;
    std::vector<std::uint8_t> bytes;

    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v) {
        if (big) {
            u8(static_cast<std::uint8_t>(v >> 8));
            u8(static_cast<std::uint8_t>(v));
        } else {
            u8(static_cast<std::uint8_t>(v));
            u8(static_cast<std::uint8_t>(v >> 8));
        }
    }
    void u32(std::uint32_t v) {
        // u16 orders the bytes within each half, so both levels must follow the same flag.
        // 0x1A2B3C4D becomes 1A 2B 3C 4D when big and 4D 3C 2B 1A otherwise.
        if (big) {
            u16(static_cast<std::uint16_t>(v >> 16));
            u16(static_cast<std::uint16_t>(v));
        } else {
            u16(static_cast<std::uint16_t>(v));
            u16(static_cast<std::uint16_t>(v >> 16));
        }
    }
    void block(std::uint32_t type, const std::vector<std::uint8_t>& body) {
        // The padding goes on a copy, up to the next multiple of four, and counts in the block
        // length. A body of 29 bytes grows to 32 and gives a total of 44, which is written at both
        // ends.
        std::vector<std::uint8_t> padded = body;
        while (padded.size() % 4)
            padded.push_back(0);
        const auto total = static_cast<std::uint32_t>(12 + padded.size());
        u32(type);
        u32(total);
        bytes.insert(bytes.end(), padded.begin(), padded.end());
        u32(total);
    }
    // The body of a block in this builder's byte order.
    std::vector<std::uint8_t> body(const std::function<void(Builder&)>& fill) const {
        // The nested builder takes over the byte order; without that a big-endian file would hold
        // little-endian bodies.
        Builder b;
        b.big = big;
        fill(b);
        return b.bytes;
    }
    void section() {
        block(0x0A0D0D0A, body([](Builder& b) {
                  // The bytes of this number as stored tell the reader which order the section
                  // uses.
                  b.u32(0x1A2B3C4D);
                  b.u16(1);
                  b.u16(0);
                  // All ones in both halves mean that the section length is not given, so a reader
                  // has to go from block to block.
                  b.u32(0xFFFFFFFF);
                  b.u32(0xFFFFFFFF);
              }));
    }
    // tsresol: the option byte, or -1 for none (microseconds); tsoffset: whole seconds added
    // to every stamp, a 64-bit number in the section's byte order.
    void interface(std::uint16_t link_type, int tsresol = -1,
                   std::optional<std::int64_t> tsoffset = {}) {
        block(1, body([&](Builder& b) {
                  b.u16(link_type);
                  b.u16(0);
                  b.u32(0);
                  // Option 9 has a length of 1; the three zero bytes pad the value to four and are
                  // not counted in that length.
                  if (tsresol >= 0) {
                      b.u16(9);
                      b.u16(1);
                      b.u8(static_cast<std::uint8_t>(tsresol));
                      b.u8(0);
                      b.u8(0);
                      b.u8(0);
                  }
                  if (tsoffset) {
                      const auto v = static_cast<std::uint64_t>(*tsoffset);
                      b.u16(14);
                      b.u16(8);
                      // u32 orders the bytes within a word, so the order of the two words has to
                      // be chosen here. An offset of 3600 is the words 0, 3600 when big and 3600,
                      // 0 when little.
                      b.u32(static_cast<std::uint32_t>(big ? v >> 32 : v));
                      b.u32(static_cast<std::uint32_t>(big ? v : v >> 32));
                  }
                  b.u16(0);
                  b.u16(0);
              }));
    }
    void packet(std::uint32_t iface, std::uint64_t stamp, const std::vector<std::uint8_t>& data) {
        block(6, body([&](Builder& b) {
                  b.u32(iface);
                  // The stamp has its high word first in either byte order, unlike the offset
                  // option above.
                  b.u32(static_cast<std::uint32_t>(stamp >> 32));
                  b.u32(static_cast<std::uint32_t>(stamp));
                  // Captured and original length are equal, as nothing was cut off. They leave out
                  // the padding that block() adds, so they tell where the packet ends.
                  b.u32(static_cast<std::uint32_t>(data.size()));
                  b.u32(static_cast<std::uint32_t>(data.size()));
                  b.bytes.insert(b.bytes.end(), data.begin(), data.end());
              }));
    }
};

// A LIN packet as a capture stores it: eight bytes of pseudo-header, then the data. The fifth byte
// holds the data count in its high four bits, message type 0 in the middle two and the checksum
// type in the low two, so two data bytes with an enhanced checksum give 0x22. Four bits of count
// limit the data to 15 bytes.
std::vector<std::uint8_t> lin_bytes(std::uint8_t pid, std::vector<std::uint8_t> data,
                                    std::uint8_t checksum, std::uint8_t type = 2,
                                    std::uint8_t errors = 0) {
    std::vector<std::uint8_t> p = {
        1, 0, 0, 0, static_cast<std::uint8_t>(data.size() << 4 | type), pid, checksum, errors};
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

// A LIN event packet: message type 3 with a payload of four bytes, so the fifth byte is 0x4C. The
// event number is stored high byte first, whatever the byte order of the section.
std::vector<std::uint8_t> lin_event(std::uint32_t id) {
    return {1,
            0,
            0,
            0,
            4 << 4 | 3 << 2,
            0,
            0,
            0,
            static_cast<std::uint8_t>(id >> 24),
            static_cast<std::uint8_t>(id >> 16),
            static_cast<std::uint8_t>(id >> 8),
            static_cast<std::uint8_t>(id)};
}

TEST(PcapReader, ReadsAnyWritersPcapngInBothByteOrders) {
    for (bool big : {false, true}) {
        Builder f;
        f.big = big;
        f.section();
        f.block(4, {1, 0, 4, 0, 10, 0, 0, 1, 'h', 'o', 's', 't', 0, 0, 0, 0}); // name resolution
        f.interface(1);      // an Ethernet interface: its packets are skipped
        f.interface(212, 9); // LIN, nanoseconds
        f.interface(212);    // a second LIN bus, microseconds
        f.packet(0, 5, std::vector<std::uint8_t>(60, 0xEE));
        f.packet(1, 1'500'000'123, lin_bytes(0x50, {1, 2}, 0xAC));
        f.block(0x00000BAD, {0, 0, 0, 0, 1, 2, 3, 4}); // a custom block
        f.packet(2, 2'000'000, lin_bytes(0xC1, {}, 0, 0, 0x01));
        f.block(5, std::vector<std::uint8_t>(12, 0)); // interface statistics
        f.packet(1, 3'000'000'000, lin_event(0xB0B00004));
        f.packet(2, 4'000'000, lin_event(0xB0B00001));
        f.packet(2, 5'000'000, lin_event(0xB0B00002));
        SCOPED_TRACE(big ? "big-endian" : "little-endian");

        const auto all = read_bytes(f.bytes);
        EXPECT_EQ(all.error, "");
        ASSERT_EQ(all.records.size(), 5u);
        EXPECT_EQ(all.skipped, 1u);
        const LinFrameRecord& a = all.records[0].record;
        EXPECT_EQ(all.records[0].time_us, 1'500'000); // ns to µs
        // The port is the interface index plus one, and the Ethernet interface counts too, so
        // interface 1 becomes port 2.
        EXPECT_EQ(a.port, 2);
        EXPECT_EQ(a.protected_id(), 0x50);
        EXPECT_EQ(a.data_length, 2);
        EXPECT_EQ(a.data[1], 2);
        EXPECT_EQ(a.checksum(), 0xAC);
        EXPECT_EQ(a.checksum_model, ChecksumModel::enhanced);
        EXPECT_EQ(a.state, FrameState::ok);
        EXPECT_EQ(all.records[1].record.port, 3);
        EXPECT_EQ(all.records[1].time_us, 2'000'000);
        EXPECT_EQ(all.records[1].record.state, FrameState::no_answer);
        EXPECT_EQ(all.records[2].event, CaptureEvent::wakeup);
        EXPECT_EQ(all.records[2].time_us, 3'000'000);
        // The interface told the command: an event, with no frame it never captured.
        EXPECT_EQ(all.records[3].event, CaptureEvent::go_to_sleep);
        EXPECT_EQ(all.records[3].record.data_length, 0);
        EXPECT_EQ(all.records[3].record.header[1], 0);
        EXPECT_EQ(all.records[4].event, CaptureEvent::bus_sleep);
        EXPECT_EQ(all.records[4].record.data_length, 0);
    }
}

// Numbers of a capture in the byte order it names, whatever the host's.
TEST(PcapFormat, ByteOrderHelpersReadAndWriteTheNamedOrder) {
    const std::uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(load_le16(bytes), 0x3412);
    EXPECT_EQ(load_be16(bytes), 0x1234);
    EXPECT_EQ(load_le32(bytes), 0x78563412u);
    EXPECT_EQ(load_be32(bytes), 0x12345678u);
    std::vector<std::uint8_t> out;
    put_le16(out, 0xBEEF);
    put_le32(out, 0x0A0B0C0D);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xEF, 0xBE, 0x0D, 0x0C, 0x0B, 0x0A}));

    LinPseudoHeader h;
    h.payload_length = 5;
    h.message_type = LinPseudoHeader::frame_message;
    h.checksum_type = LinPseudoHeader::classic_checksum;
    h.pid = 0x50;
    h.checksum = 0xAC;
    h.errors = lin_error::checksum;
    std::uint8_t packet[LinPseudoHeader::size];
    h.write(packet);
    // 0x51 is 5 data bytes in the high half, message type 0 and checksum type 1 for classic. The
    // leading 1 and the three zeros come from write(), as no field is set for them here.
    EXPECT_EQ(std::vector<std::uint8_t>(packet, packet + 8),
              (std::vector<std::uint8_t>{1, 0, 0, 0, 0x51, 0x50, 0xAC, 0x08}));
    const LinPseudoHeader back = LinPseudoHeader::read(packet);
    EXPECT_EQ(back.payload_length, 5);
    EXPECT_EQ(back.message_type, LinPseudoHeader::frame_message);
    EXPECT_EQ(back.checksum_type, LinPseudoHeader::classic_checksum);
    EXPECT_EQ(back.pid, 0x50);
    EXPECT_EQ(back.checksum, 0xAC);
    EXPECT_EQ(back.errors, lin_error::checksum);
}

// if_tsoffset moves every stamp of its interface by whole seconds, either way, and its two
// halves stand in the section's byte order like any 64-bit number.
TEST(PcapReader, TheInterfaceTimeOffsetMovesItsStampsInBothByteOrders) {
    for (bool big : {false, true})
        for (std::int64_t offset :
             {std::int64_t{3600}, std::int64_t{-3600}, std::int64_t{1'000'000'001}}) {
            Builder f;
            f.big = big;
            f.section();
            f.interface(212, -1, offset);
            f.interface(212); // no offset: its stamps stay as they are
            f.packet(0, 1'700'000'000'000'000, lin_bytes(0x50, {1}, 0x11));
            f.packet(1, 1'700'000'000'000'000, lin_bytes(0x50, {1}, 0x11));
            SCOPED_TRACE((big ? "big-endian " : "little-endian ") + std::to_string(offset));
            const auto all = read_bytes(f.bytes);
            EXPECT_EQ(all.error, "");
            ASSERT_EQ(all.records.size(), 2u);
            // The offset counts seconds, so -3600 makes the stamp 3'600'000'000 µs lower. A
            // negative offset has a high word of all ones, so words read in the wrong order would
            // not give this value.
            EXPECT_EQ(all.records[0].time_us, 1'700'000'000'000'000 + offset * 1'000'000);
            EXPECT_EQ(all.records[1].time_us, 1'700'000'000'000'000);
        }
}

TEST(PcapReader, ErrorBitsBecomeTheNearestState) {
    const struct {
        std::uint8_t errors;
        std::size_t length;
        FrameState state;
    } cases[] = {
        {0x00, 2, FrameState::ok},
        {0x08, 2, FrameState::checksum},
        {0x01, 0, FrameState::no_answer},
        {0x01, 1, FrameState::timeout},
        {0x10, 2, FrameState::wrong_frame},
        {0x02, 0, FrameState::sync_break},
        {0x02, 3, FrameState::wrong_end_byte},
        {0x04, 2, FrameState::ok},
        {0x0C, 2, FrameState::checksum},
    };
    // The same bit means different states depending on how much was received: 0x01 is no_answer
    // without data but a timeout with one byte, and 0x02 is sync_break without data but
    // wrong_end_byte with three. A parity error, 0x04, has no state of its own and gives ok; in
    // 0x0C the checksum bit decides.
    for (const auto& c : cases)
        EXPECT_EQ(state_from_lin_errors(c.errors, c.length), c.state)
            << int{c.errors} << " " << c.length;
}

TEST(PcapReader, SectionsRestartInterfacesAndSimpleAndObsoletePacketsRead) {
    Builder f;
    f.section();
    f.interface(212);
    f.packet(0, 10, lin_bytes(0x50, {1}, 0x11));
    f.block(3, [&] { // simple packet: no interface, no time of its own
        Builder b;
        // The original length, 8 header bytes plus 1 data byte. This kind of block has no captured
        // length, and block() adds three bytes of padding, so this number is what marks the end of
        // the packet.
        b.u32(9);
        auto p = lin_bytes(0x50, {2}, 0x22);
        b.bytes.insert(b.bytes.end(), p.begin(), p.end());
        return b.bytes;
    }());
    f.big = true; // a second section in the other byte order
    f.section();
    // Interface 0 again, now of the second section. If the first section's list were kept, the
    // stamp 7 below would count as 7 µs, not 7 ms.
    f.interface(212, 3); // milliseconds
    f.block(2, [&] {     // obsolete packet block
        Builder b;
        // This body is built apart from f, so the byte order has to be set by hand.
        b.big = true;
        b.u16(0);
        b.u16(0);
        b.u32(0);
        b.u32(7);
        auto p = lin_bytes(0x50, {3}, 0x33);
        b.u32(static_cast<std::uint32_t>(p.size()));
        b.u32(static_cast<std::uint32_t>(p.size()));
        b.bytes.insert(b.bytes.end(), p.begin(), p.end());
        return b.bytes;
    }());
    const auto all = read_bytes(f.bytes);
    EXPECT_EQ(all.error, "");
    ASSERT_EQ(all.records.size(), 3u);
    EXPECT_EQ(all.records[1].record.data[0], 2);
    // Having no time of its own, the simple packet takes that of the packet before it.
    EXPECT_EQ(all.records[1].time_us, 10);
    EXPECT_EQ(all.records[2].record.data[0], 3);
    EXPECT_EQ(all.records[2].time_us, 7000);
}

TEST(PcapReader, ClassicPcapInBothByteOrdersAndResolutions) {
    for (bool big : {false, true})
        for (bool nano : {false, true}) {
            Builder f;
            f.big = big;
            f.u32(nano ? 0xA1B23C4D : 0xA1B2C3D4);
            f.u16(2);
            f.u16(4);
            f.u32(0);
            f.u32(0);
            f.u32(65535);
            f.u32(212);
            const auto p = lin_bytes(0x50, {1, 2}, 0xAC);
            // The record header holds whole seconds, the fraction, then captured and original
            // length. 3 s plus 250'000 µs or 250'000'000 ns is 3'250'000 µs either way. Unlike
            // pcapng blocks, these records are not padded.
            f.u32(3);
            f.u32(nano ? 250'000'000 : 250'000);
            f.u32(static_cast<std::uint32_t>(p.size()));
            f.u32(static_cast<std::uint32_t>(p.size()));
            f.bytes.insert(f.bytes.end(), p.begin(), p.end());
            const auto all = read_bytes(f.bytes);
            EXPECT_EQ(all.error, "");
            ASSERT_EQ(all.records.size(), 1u);
            EXPECT_EQ(all.records[0].time_us, 3'250'000);
            EXPECT_EQ(all.records[0].record.checksum(), 0xAC);
        }
}

// Every fault keeps the records before it and says where it lies.
TEST(PcapReader, BadFilesSayWhatAndWhereAndKeepWhatCameBefore) {
    Builder good;
    good.section();
    good.interface(212);
    good.packet(0, 1, lin_bytes(0x50, {1}, 0x11));
    // The section takes 28 bytes, the interface 24 and the packet 44, so the packet starts at byte
    // 52 and whatever is added to a copy starts at 96. The offsets in the expected errors rest on
    // this and move if the builder writes more.
    const std::size_t end_of_first = good.bytes.size();

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t records;
        // A part of the expected error text, held by pointer, so the text must outlive the loop
        // over the cases.
        const char* error;
    };
    std::vector<Case> cases;
    {
        auto b = good.bytes;
        // The last five bytes are the trailing length and one byte of padding. The LIN data is
        // complete, yet the packet is not given out.
        b.resize(b.size() - 5);
        cases.push_back({"truncated packet", b, 0, "truncated block at byte 52"});
    }
    {
        Builder b = good;
        b.packet(0, 2, lin_bytes(0x50, {2}, 0x22));
        b.bytes.resize(b.bytes.size() - 3);
        cases.push_back({"second packet cut", b.bytes, 1, "truncated block at byte 96"});
    }
    {
        Builder b = good;
        // A block header with nothing after it: the length is refused for not being a multiple of
        // four before the absent body matters.
        b.u32(6);
        b.u32(13);
        cases.push_back({"odd length", b.bytes, 1, "bad block length 13 at byte 96"});
    }
    {
        Builder b = good;
        b.packet(3, 2, lin_bytes(0x50, {2}, 0x22));
        cases.push_back({"unknown interface", b.bytes, 1, "interface 3"});
    }
    {
        Builder b = good;
        b.packet(0, 2, {1, 0, 0, 0, 8 << 4, 0x50, 0, 0, 1});
        cases.push_back({"payload longer than packet", b.bytes, 1, "8 data bytes in 9 bytes"});
    }
    {
        // Past what the readers allow though a signed count holds it: the block's own offset.
        Builder b = good;
        b.packet(0, 5'000'000'000'000'000, lin_bytes(0x50, {2}, 0x22));
        cases.push_back({"time past the readers' limit", b.bytes, 1,
                         "record time out of range (5000000000000000 us) at byte 96"});
    }
    {
        Builder b = good;
        b.packet(0, UINT64_MAX, lin_bytes(0x50, {2}, 0x22));
        cases.push_back({"stamp of 2^64-1", b.bytes, 1,
                         "time stamp out of range (past 2^63 - 1 us) at byte 96"});
    }
    {
        // 18446744073709547 s as microseconds wraps past 2^64 to a few seconds before 1970.
        Builder b = good;
        b.interface(212, 0);
        // Times 1'000'000 this is 1000 times 2^64 less 4'616'000, which leaves -4.616 s in 64
        // bits. The range has to be checked before the product is used, or the wrapped value looks
        // like an ordinary time.
        b.packet(1, 18'446'744'073'709'547ull, lin_bytes(0x50, {2}, 0x22));
        cases.push_back({"whole seconds wrapping", b.bytes, 1, "time stamp out of range"});
    }
    {
        Builder b = good;
        b.packet(0, 2, {1, 0, 0, 0, 1 << 4, 0x50, 0, 0, 1, 2, 3});
        cases.push_back({"payload shorter than packet", b.bytes, 1,
                         "LIN packet with 1 data bytes in 11 bytes at byte 96"});
    }
    {
        // The two bits of the checksum type hold one value that names no model.
        Builder b = good;
        b.packet(0, 2, {1, 0, 0, 0, 1 << 4 | 3, 0x50, 0x22, 0, 2});
        cases.push_back({"checksum type 3", b.bytes, 1,
                         "LIN packet with checksum type 3, which is none of 0 (unknown), 1 "
                         "(classic) and 2 (enhanced) at byte 96"});
    }
    {
        auto b = good.bytes;
        // This is the high byte of the little-endian trailing length, so 44 turns into a huge
        // number. The packet is refused though its data is whole.
        b[end_of_first - 1] = 0x7F; // trailing length differs
        cases.push_back({"lengths differ", b, 0, "both ends differ at byte 52"});
    }
    {
        Builder b = good;
        b.interface(212, 0); // whole seconds
        const std::size_t at = b.bytes.size();
        // 10^13 s are 10^19 µs, more than a signed 64-bit count can hold, which ends near 9.2 *
        // 10^18.
        b.packet(1, 10'000'000'000'000, lin_bytes(0x50, {2}, 0x22));
        // Told at the start of the packet's block, not after it.
        static const std::string where = " us) at byte " + std::to_string(at);
        // The case keeps the pointer from c_str(), which is why the string is static: it must
        // still live when the loop below runs, after this scope has ended.
        cases.push_back({"time past any clock", b.bytes, 1, where.c_str()});
    }
    cases.push_back({"empty", {}, 0, "empty"});
    cases.push_back({"text", {'h', 'e', 'l', 'l', 'o', '\n'}, 0, "not a pcapng or pcap file"});
    {
        Builder b;
        b.section();
        b.interface(1);
        b.packet(0, 1, {1, 2, 3});
        cases.push_back({"no LIN", b.bytes, 0, "no LIN packets in the capture (1 packets"});
    }
    for (const Case& c : cases) {
        // The format is named, yet the content is still judged: plain text is refused, not read as
        // blocks. Finding a part of the message is enough, so the wording around it may change.
        const auto all = read_bytes(c.bytes, CaptureFormat::pcapng);
        EXPECT_EQ(all.records.size(), c.records) << c.name;
        EXPECT_NE(all.error.find(c.error), std::string::npos) << c.name << ": " << all.error;
    }
}

TEST(PcapReader, ReadsWhatTheExportWriterWrote) {
    test::ScratchDir dir;
    const std::string path = (dir.path / "t.pcapng").string();
    PcapngWriter writer(std::fopen(path.c_str(), "wb"), 1'700'000'000'000'000);
    LinFrameRecord bad = lin_frame(0x20, {1, 2, 3, 4}, true, FrameState::checksum);
    bad.checksum_model = ChecksumModel::unknown;
    ASSERT_TRUE(writer.write(lin_frame(0x10, {0xAA}, false), 0.0));
    ASSERT_TRUE(writer.write(bad, 0.010001));
    // finish() has to come before the file is opened for reading, or buffered packets may not be
    // in it yet.
    ASSERT_TRUE(writer.finish());
    std::string error;
    auto reader = open_capture(path, CaptureFormat::unknown, error);
    ASSERT_TRUE(reader) << error;
    const auto all = test::read_all(*reader);
    EXPECT_EQ(all.error, "");
    ASSERT_EQ(all.records.size(), 2u);
    EXPECT_EQ(all.records[0].time_us, 1'700'000'000'000'000);
    EXPECT_EQ(all.records[1].time_us - all.records[0].time_us, 10'001);
    EXPECT_EQ(all.records[0].record.checksum_model, ChecksumModel::classic);
    EXPECT_EQ(all.records[1].record.state, FrameState::checksum);
    EXPECT_EQ(all.records[1].record.checksum(), bad.checksum());
    EXPECT_EQ(reader->offset(), reader->size());
}

TEST(PcapReader, AFrameMarkedTooLongGetsItsMeasuredTimeBack) {
    test::ScratchDir dir;
    const std::string path = (dir.path / "slow.pcapng").string();
    PcapngWriter writer(std::fopen(path.c_str(), "wb"), 0);
    TraceEntry slow;
    slow.record = lin_frame(0x10, {1});
    slow.timing.measured = true;
    // 75 bit times exceed the limit of 61.6, so this frame is marked in the file; the 50 of the
    // copy below do not.
    slow.timing.frame_bits = 75.0f;
    slow.timing.limit_bits = 61.6f;
    TraceEntry in_time = slow;
    in_time.timing.frame_bits = 50.0f;
    ASSERT_TRUE(writer.write_entry(slow, 0.0));
    ASSERT_TRUE(writer.write_entry(in_time, 0.1));
    ASSERT_TRUE(writer.finish());
    const auto all = test::read_text(test::read_file(path), CaptureFormat::pcapng);
    EXPECT_EQ(all.error, "");
    ASSERT_EQ(all.records.size(), 2u);
    EXPECT_TRUE(all.records[0].timing.too_long());
    EXPECT_FLOAT_EQ(all.records[0].timing.frame_bits, 75.0f);
    EXPECT_FLOAT_EQ(all.records[0].timing.limit_bits, 61.6f);
    // The mark holds the frame's time and its limit but no response time, so that field comes back
    // as NaN.
    EXPECT_TRUE(std::isnan(all.records[0].timing.response_bits));
    // A frame on time carries no mark in the file, so nothing was measured as far as it says.
    EXPECT_FALSE(all.records[1].timing.measured);
    EXPECT_EQ(all.records[1].record.data[0], 1);
}

// What the pseudo-header cannot hold goes into the packet's comments and comes back: the
// received header bytes of a broken header, a state the error bits do not tell, the mark of
// a frame the end of input cut. The go-to-sleep event stays an event.
TEST(PcapReader, BrokenHeadersStatesCutMarksAndEventsComeBackWhole) {
    test::ScratchDir dir;
    const std::string path = (dir.path / "truth.pcapng").string();
    LinFrameRecord broken = lin_frame(0x00, {}, true, FrameState::sync_break);
    // The pseudo-header has a place for the identifier byte but not for the sync byte, so 0x77 has
    // to travel in a comment.
    broken.header[1] = 0x77;
    broken.header[2] = 0x00;
    broken.checksum_model = ChecksumModel::unknown;
    LinFrameRecord part = lin_frame(0x22, {9, 8}, true, FrameState::timeout);
    part.checksum_model = ChecksumModel::unknown;
    // The checksum stands right after the data bytes, at index data_length, so clearing index 2
    // leaves a frame with no checksum received.
    part.data[2] = 0;
    TraceEntry cut;
    // The state is the same as that of part above, so the cut flag is what the checks on records 1
    // and 2 tell apart.
    cut.record = lin_frame(0x23, {5}, true, FrameState::timeout);
    cut.cut = true;
    TraceEntry go_to_sleep;
    go_to_sleep.kind = TraceEntry::Kind::go_to_sleep;
    go_to_sleep.record.port = 1;
    {
        PcapngWriter writer(std::fopen(path.c_str(), "wb"), 0);
        ASSERT_TRUE(writer.write(broken, 0.0));
        ASSERT_TRUE(writer.write(part, 0.1));
        ASSERT_TRUE(writer.write_entry(cut, 0.2));
        ASSERT_TRUE(writer.write_entry(go_to_sleep, 0.3));
        ASSERT_TRUE(writer.write(lin_frame(0x10, {1}), 0.4));
        ASSERT_TRUE(writer.finish());
    }
    // The slave began to answer: no "no slave response" for it.
    EXPECT_EQ(lin_error_bits(part), 0x02);
    EXPECT_EQ(lin_packet(part)[7], 0x02);
    const std::string bytes = test::read_file(path);
    const auto all = read_bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(all.error, "");
    ASSERT_EQ(all.records.size(), 5u);
    const LinFrameRecord& a = all.records[0].record;
    EXPECT_EQ(a.state, FrameState::sync_break);
    EXPECT_EQ(std::vector<std::uint8_t>(a.header, a.header + 3),
              (std::vector<std::uint8_t>{0x00, 0x77, 0x00}));
    // The error bits are 0x02, which with data bytes would read as wrong_end_byte; the state noted
    // in the comment takes precedence.
    EXPECT_EQ(all.records[1].record.state, FrameState::timeout);
    EXPECT_EQ(all.records[1].record.data_length, 2);
    EXPECT_FALSE(all.records[1].cut);
    EXPECT_TRUE(all.records[2].cut);
    EXPECT_EQ(all.records[2].record.state, FrameState::timeout);
    EXPECT_EQ(all.records[3].event, CaptureEvent::go_to_sleep);
    EXPECT_EQ(all.records[3].record.data_length, 0);
    // A frame with nothing to add carries no comment at all.
    EXPECT_TRUE(pcapng_comments(TraceEntry{lin_frame(0x10, {1})}).empty());
    // A sound header is stored without its sync byte, so the reader has to fill it in, and the
    // 0x77 of the first record must not linger.
    EXPECT_EQ(all.records[4].record.header[1], sync_byte);
    EXPECT_FALSE(all.records[4].cut);
}

} // namespace
} // namespace tarvek
