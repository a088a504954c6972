/*
 * Checks how a schedule entry turns into the bytes a master puts on the bus. The tables, an entry
 * and one value per signal go into build_send_buffer, which returns the identifier, the data that
 * follow it, the checksum model and the expected answer length. Most cases use small hand-built
 * tables; the last converts a description file whose reader reported errors, then compares what is
 * sent with what FrameDecoder reads.
 */
#include <gtest/gtest.h>

#include "cluster/frame_decoder.h"
#include "cluster/ldf_convert.h"
#include "cluster/node_config.h"
#include "cluster/send_buffer.h"

namespace tarvek {
namespace {

// Rows refer to each other by position: a frame's pairs are signal index and bit offset, so {1,
// 16} puts Flag at bit 16. Reordering the rows changes what the entries and value indexes in the
// tests mean.
RuntimeTables two_frame_tables() {
    RuntimeTables t;
    t.signals = {{"Speed", 16, false, {0x1234}, "Master", -1},
                 {"Flag", 1, false, {0}, "Master", -1},
                 {"Temp", 8, false, {20}, "Slave1", -1}};
    t.frames = {{"Cmd", 0x10, 4, "Master", false, ChecksumModel::enhanced, {{0, 0}, {1, 16}}},
                {"Status", 0x21, 2, "Slave1", true, ChecksumModel::classic, {{2, 0}}},
                {"Unsized", 0x31, 0, "Master", false, ChecksumModel::classic, {}}};
    return t;
}

TEST(SendBuffer, MasterFrameCarriesItsSignalsAndOnesElsewhere) {
    const RuntimeTables t = two_frame_tables();
    RtEntry e;
    e.frame = 0;
    // Speed 0x1234 goes low byte first as 34 12. Flag 0 clears only bit 16, which turns the third
    // data byte into FE, and the unused fourth stays FF. The count of 5 is the identifier without
    // parity bits plus four data bytes.
    const SendBuffer b = build_send_buffer(t, e, initial_values(t));
    EXPECT_EQ(b.count, 5);
    EXPECT_EQ(b.model, ChecksumModel::enhanced);
    EXPECT_EQ(b.expected_length, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(b.bytes.begin(), b.bytes.begin() + 5),
              (std::vector<std::uint8_t>{0x10, 0x34, 0x12, 0xFE, 0xFF}));
}

TEST(SendBuffer, EditedValueIsSent) {
    const RuntimeTables t = two_frame_tables();
    auto values = initial_values(t);
    values[1] = {1};
    RtEntry e;
    e.frame = 0;
    // The identifier takes bytes[0], so bytes[3] is the third data byte, where Flag now leaves bit
    // 0 set.
    EXPECT_EQ(build_send_buffer(t, e, values).bytes[3], 0xFF);
}

TEST(SendBuffer, SlaveFrameIsTheHeaderAlone) {
    const RuntimeTables t = two_frame_tables();
    RtEntry e;
    e.frame = 1;
    const SendBuffer b = build_send_buffer(t, e, initial_values(t));
    EXPECT_EQ(b.count, 1);
    EXPECT_EQ(b.bytes[0], 0x21);
    EXPECT_EQ(b.expected_length, 2);
    EXPECT_EQ(b.model, ChecksumModel::classic);
}

TEST(SendBuffer, ExpectedLengthFromTheIdentifierWhenTheFrameHasNone) {
    // The pairs sit on both sides of the range edges: up to 0x1F gives 2 bytes, 0x20 to 0x2F gives
    // 4, and from 0x30 on 8.
    const std::vector<std::pair<int, int>> cases = {{0x31, 8}, {0x20, 4}, {0x10, 2}, {0x30, 8},
                                                    {0x2F, 4}, {0x1F, 2}, {0x00, 2}};
    for (auto [id, length] : cases) {
        RtFrame f;
        f.id = id;
        f.length = 0;
        EXPECT_EQ(expected_response_length(f), length) << id;
    }
}

TEST(SendBuffer, CommandEntrySendsItsFixedBytes) {
    RuntimeTables t = two_frame_tables();
    t.frames.push_back({"MasterReq", 0x3C, 8, "Master", false, ChecksumModel::classic, {}});
    RtEntry e;
    // The frame pushed above follows three others, hence index 3. It has no signals, so its eight
    // data bytes come from the entry.
    e.frame = 3;
    e.kind = RtEntry::Kind::command;
    e.fixed_data = true;
    e.data = node_config::assign_frame_id(0x0A, 0x1234, 0x5678, 0x50);
    const SendBuffer b = build_send_buffer(t, e, initial_values(t));
    EXPECT_EQ(b.count, 9);
    EXPECT_EQ(b.model, ChecksumModel::classic);
    EXPECT_EQ(std::vector<std::uint8_t>(b.bytes.begin(), b.bytes.end()),
              (std::vector<std::uint8_t>{0x3C, 0x0A, 0x06, 0xB1, 0x34, 0x12, 0x78, 0x56, 0x50}));
    EXPECT_EQ(node_config::assign_nad(0x7F, 0x1234, 0x00FF, 0x05),
              (node_config::Request{0x7F, 0x06, 0xB0, 0x34, 0x12, 0xFF, 0x00, 0x05}));
}

// A 40-bit scalar packed into the frame shifted a 32-bit value by 32 and up and sent a
// garbage fifth byte; an overlapping signal overwrote the bits of the one before it.
TEST(SendBuffer, SignalsTheReaderRefusedAreNotSent) {
    const auto file =
        std::make_unique<ldf::LDF>(TARVEK_TEST_DATA "/ldf/refused_signals.ldf", false);
    ASSERT_FALSE(file->errors.empty());
    const RuntimeTables t = convert_ldf(*file);
    EXPECT_FALSE(t.refused()); // the run goes on without them
    const auto values = initial_values(t);
    const std::array<std::uint8_t, 8> wide =
        frame_data(t, t.frames[static_cast<std::size_t>(t.find_frame("Wide"))], values);
    EXPECT_EQ(wide, (std::array<std::uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0xFF, 0xFF}));
    const std::array<std::uint8_t, 8> overlap =
        frame_data(t, t.frames[static_cast<std::size_t>(t.find_frame("Overlap"))], values);
    EXPECT_EQ(overlap[0], 0x12);
    EXPECT_EQ(overlap[1], 0xFF); // B's own bits stay recessive too
    EXPECT_EQ(overlap[2], 0xF5);
    bool told = false;
    // The list may hold other messages, so one match is enough. Such an entry does not make
    // refused() true.
    for (const std::string& e : t.schedule_errors)
        told = told || e == "Frame 'Overlap': signal 'B' overlaps 'A'; it is not sent";
    EXPECT_TRUE(told);

    // A monitor still reads them from what the bus carries.
    const FrameDecoder decoder(t);
    DecodedFrame d;
    const std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x12, 0xFF, 0xFF};
    decoder.decode(0x10, bytes, d);
    ASSERT_EQ(d.signals.size(), 2u);
    EXPECT_EQ(d.signals[0].reading.raw, 0x0504030201u);
    // The same d is filled again: three signals, not five, shows that decode replaces the earlier
    // result.
    decoder.decode(0x11, std::span(bytes, 3), d);
    ASSERT_EQ(d.signals.size(), 3u);
    EXPECT_EQ(d.signals[1].reading.raw, 0x20u);
}

} // namespace
} // namespace tarvek
