#include <gtest/gtest.h>

#include "cluster/frame_decoder.h"
#include "cluster/ldf_convert.h"
#include "ldf/ldf.h"
#include "lin/lin_rules.h"

namespace tarvek {
namespace {

// Signals across byte edges, a byte array, an encoding, an event-triggered frame that
// carries the answers of two slaves (their first byte is the protected identifier), and
// no schedule table: a run would refuse the file, a monitor must not.
const char* const cluster = R"(LIN_description_file;
LIN_protocol_version = "2.1";
LIN_language_version = "2.1";
LIN_speed = 19.2 kbps;
Nodes { Master: M, 10 ms, 0.1 ms; Slaves: L, R; }
Signals {
  Mode: 3, 0, M, L, R;
  Level: 10, 0, M, L, R;
  Serial: 24, {0, 0, 0}, M, L;
  LeftPid: 8, 0, L, M;
  LeftPos: 12, 0, L, M;
  RightPid: 8, 0, R, M;
  RightFlag: 1, 0, R, M;
}
Frames {
  Command: 0x10, M, 6 { Mode, 0; Level, 5; Serial, 24; }
  LeftStatus: 0x21, L, 3 { LeftPid, 0; LeftPos, 10; }
  RightStatus: 0x22, R, 2 { RightPid, 0; RightFlag, 15; }
}
Event_triggered_frames { Doors: 0x3A, LeftStatus, RightStatus; }
Signal_encoding_types {
  ModeEnc { logical_value, 0, "Off"; logical_value, 5, "Auto"; }
}
Signal_representation { ModeEnc: Mode; }
)";

struct Fixture {
    std::unique_ptr<ldf::LDF> file = ldf::LDF::from_text(cluster, "cluster.ldf");
    RuntimeTables tables = convert_ldf(*file);
    FrameDecoder decoder{tables};

    DecodedFrame decode(int id, std::vector<std::uint8_t> data) const {
        DecodedFrame out;
        decoder.decode(id, data, out);
        return out;
    }
    std::string name(int frame) const {
        return frame < 0 ? "-" : tables.frames[static_cast<std::size_t>(frame)].name;
    }
    std::string signal(const DecodedSignal& s) const {
        return tables.signals[static_cast<std::size_t>(s.signal)].name;
    }
};

TEST(FrameDecoder, SignalsAcrossByteEdgesAndArrays) {
    const Fixture f;
    ASSERT_TRUE(f.tables.refused()); // no schedule table
    // Mode 5 in bits 0-2, Level 0x2AB in bits 5-14, Serial bytes 11 22 33 in bytes 3-5.
    const std::uint16_t level = 0x2AB;
    const std::uint8_t b0 = static_cast<std::uint8_t>(5 | ((level & 0x07) << 5));
    const std::uint8_t b1 = static_cast<std::uint8_t>(level >> 3);
    const DecodedFrame d = f.decode(0x10, {b0, b1, 0xFF, 0x11, 0x22, 0x33});
    EXPECT_EQ(f.name(d.frame), "Command");
    EXPECT_EQ(d.missing, 0u);
    ASSERT_EQ(d.signals.size(), 3u);
    EXPECT_EQ(f.signal(d.signals[0]), "Mode");
    EXPECT_EQ(d.signals[0].reading.kind, ValueKind::logical);
    EXPECT_EQ(reading_text(d.signals[0].reading), "Auto");
    EXPECT_EQ(d.signals[1].reading.raw, level);
    EXPECT_EQ(d.signals[2].reading.kind, ValueKind::bytes);
    EXPECT_EQ(reading_text(d.signals[2].reading), "11 22 33");
}

TEST(FrameDecoder, AShortFrameDecodesWhatItHolds) {
    const Fixture f;
    const struct {
        std::vector<std::uint8_t> data;
        std::size_t missing;
    } cases[] = {{{0x05}, 2}, {{0x05, 0x00}, 1}, {{0x05, 0, 0, 1, 2}, 1}, {{}, 3}};
    for (const auto& c : cases) {
        const DecodedFrame d = f.decode(0x10, c.data);
        ASSERT_EQ(d.signals.size(), 3u);
        EXPECT_EQ(d.missing, c.missing) << c.data.size();
        EXPECT_EQ(d.signals[0].missing, c.data.empty());
        EXPECT_TRUE(d.signals[2].missing);
    }
    EXPECT_EQ(reading_text(f.decode(0x10, {0x05}).signals[0].reading), "Auto");
}

TEST(FrameDecoder, EventTriggeredFrameThroughTheFrameItsFirstByteNames) {
    const Fixture f;
    const DecodedFrame left = f.decode(0x3A, {protected_id(0x21), 0x00, 0xFC});
    EXPECT_EQ(f.name(left.frame), "Doors");
    EXPECT_EQ(f.name(left.carried), "LeftStatus");
    EXPECT_EQ(f.name(left.layout()), "LeftStatus");
    ASSERT_EQ(left.signals.size(), 2u);
    EXPECT_EQ(f.signal(left.signals[1]), "LeftPos");
    // Bits 10-21: of 0xFC in byte 2 only bits 18-21 (the signal's bits 8-11) are its own.
    EXPECT_EQ(left.signals[1].reading.raw, 0xF00u);

    const DecodedFrame right = f.decode(0x3A, {protected_id(0x22), 0x80});
    EXPECT_EQ(f.name(right.carried), "RightStatus");
    ASSERT_EQ(right.signals.size(), 2u);
    EXPECT_EQ(right.signals[1].reading.raw, 1u);

    // A first byte that names neither frame: the frame is known, its signals are not.
    const DecodedFrame stray = f.decode(0x3A, {protected_id(0x10), 0x80});
    EXPECT_EQ(f.name(stray.frame), "Doors");
    EXPECT_EQ(stray.carried, -1);
    EXPECT_TRUE(stray.signals.empty());
}

TEST(FrameDecoder, UnknownIdentifiersAndRecordsWithoutOne) {
    const Fixture f;
    const DecodedFrame unknown = f.decode(0x05, {1, 2});
    EXPECT_EQ(unknown.id, 5);
    EXPECT_EQ(unknown.frame, -1);
    EXPECT_TRUE(unknown.signals.empty());

    LinFrameRecord r;
    r.header[2] = protected_id(0x22);
    r.data_length = 2;
    r.data[0] = protected_id(0x22);
    r.data[1] = 0x80;
    DecodedFrame d;
    f.decoder.decode(r, d);
    EXPECT_EQ(d.id, 0x22);
    EXPECT_EQ(f.name(d.frame), "RightStatus");
    EXPECT_EQ(d.signals.size(), 2u);
    r.state = FrameState::sync_break;
    f.decoder.decode(r, d);
    EXPECT_EQ(d.id, -1);
    EXPECT_TRUE(d.signals.empty());
    // A record that has no data length yet holds no data.
    r.state = FrameState::no_answer;
    r.data_length = 255;
    f.decoder.decode(r, d);
    EXPECT_EQ(d.missing, 2u);
}

TEST(FrameDecoder, DiagnosticFramesAreReadAsTransportFrames) {
    const Fixture f;
    struct Case {
        int id;
        std::vector<std::uint8_t> data;
        PciType type;
        int length, sequence, sid;
        std::vector<std::uint8_t> rest;
        bool sleep;
    };
    const std::vector<Case> cases = {
        // Assign NAD to NAD 0x7F: a single frame with six bytes after the PCI.
        {0x3C,
         {0x7F, 0x06, 0xB0, 0x34, 0x12, 0x01, 0x00, 0x0A},
         PciType::single,
         6,
         -1,
         0xB0,
         {0x34, 0x12, 0x01, 0x00, 0x0A},
         false},
        // A positive answer, padded with FF beyond its length.
        {0x3D,
         {0x0A, 0x01, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         PciType::single,
         1,
         -1,
         0xF0,
         {},
         false},
        // A negative response: 7F, the service, the response code.
        {0x3D,
         {0x0A, 0x03, 0x7F, 0x22, 0x31, 0xFF, 0xFF, 0xFF},
         PciType::single,
         3,
         -1,
         0x7F,
         {0x22, 0x31},
         false},
        {0x3D,
         {0x0A, 0x10, 0x0B, 0x62, 0xF1, 0x90, 0x41, 0x42},
         PciType::first,
         11,
         -1,
         0x62,
         {0xF1, 0x90, 0x41, 0x42},
         false},
        {0x3D,
         {0x0A, 0x21, 1, 2, 3, 4, 5, 6},
         PciType::consecutive,
         -1,
         1,
         -1,
         {1, 2, 3, 4, 5, 6},
         false},
        {0x3C,
         {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         PciType::other,
         -1,
         -1,
         -1,
         {},
         true},
        // A PCI length beyond what a single frame holds says nothing of a SID.
        {0x3C, {0x0A, 0x07, 0x22, 0, 0, 0, 0, 0}, PciType::single, 7, -1, -1, {}, false},
    };
    for (const Case& c : cases) {
        const DecodedFrame d = f.decode(c.id, c.data);
        ASSERT_TRUE(d.diagnostic);
        EXPECT_TRUE(d.signals.empty());
        EXPECT_EQ(d.diag.request, c.id == 0x3C);
        EXPECT_EQ(d.diag.nad, c.data[0]);
        EXPECT_EQ(d.diag.pci, c.data[1]);
        EXPECT_EQ(d.diag.type, c.type) << int(c.data[1]);
        EXPECT_EQ(d.diag.length, c.length) << int(c.data[1]);
        EXPECT_EQ(d.diag.sequence, c.sequence);
        EXPECT_EQ(d.diag.sid, c.sid) << int(c.data[1]);
        EXPECT_EQ(std::vector<std::uint8_t>(d.diag.data, d.diag.data + d.diag.data_count), c.rest)
            << int(c.data[1]);
        EXPECT_EQ(d.diag.sleep, c.sleep);
    }
    const DecodedFrame header_only = f.decode(0x3D, {});
    EXPECT_EQ(f.name(header_only.frame), "SlaveResp");
    EXPECT_FALSE(header_only.diagnostic);
    EXPECT_EQ(pci_type_text(PciType::first), "FF");
}

} // namespace
} // namespace tarvek
