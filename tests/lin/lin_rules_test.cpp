#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lin/lin_rules.h"

namespace tarvek {
namespace {

TEST(LinFrameRecord, FreshRecordIsZeroButTheLength) {
    const LinFrameRecord record;
    unsigned char bytes[sizeof record];
    std::memcpy(bytes, &record, sizeof record);
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        EXPECT_EQ(bytes[i], i == 4 ? 255 : 0) << i;
}

TEST(LinFrameRecord, CopiesByValue) {
    LinFrameRecord a;
    a.header[2] = 0x50;
    a.data[3] = 0x77;
    a.time_stamp = -5;
    LinFrameRecord b = a;
    a.data[3] = 0;
    EXPECT_EQ(b.data[3], 0x77);
    EXPECT_EQ(b.protected_id(), 0x50);
    EXPECT_EQ(b.time_stamp, -5);
}

TEST(LinFrameRecord, TheModelAndStateSitInBytesOneAndTwoAsTheirStoredNumbers) {
    LinFrameRecord record;
    record.checksum_model = ChecksumModel::enhanced;
    record.state = FrameState::no_answer;
    unsigned char bytes[sizeof record];
    std::memcpy(bytes, &record, sizeof record);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[2], 6);
    record.checksum_model = ChecksumModel::classic;
    record.state = FrameState::sw_break;
    std::memcpy(bytes, &record, sizeof record);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[2], 8);
}

TEST(FrameCodes, ANumberFromAFileIsACodeOnlyWithinTheCodes) {
    for (long long n = 0; n <= 8; ++n) {
        const auto state = frame_state_from_code(n);
        ASSERT_TRUE(state) << n;
        EXPECT_EQ(code(*state), n);
    }
    for (long long n = 0; n <= 2; ++n) {
        const auto model = checksum_model_from_code(n);
        ASSERT_TRUE(model) << n;
        EXPECT_EQ(code(*model), n);
    }
    for (long long n : {-1LL, 9LL, 255LL, 256LL})
        EXPECT_FALSE(frame_state_from_code(n)) << n;
    for (long long n : {-1LL, 3LL, 9LL, 255LL})
        EXPECT_FALSE(checksum_model_from_code(n)) << n;
}

TEST(LinRules, StateTexts) {
    const std::vector<std::pair<int, std::string_view>> cases = {
        {0, ""},           {1, "Timeout"},
        {2, "SyncBreak"},  {3, "Checksum"},
        {4, "WrongFrame"}, {5, "Second Start Byte"},
        {6, "NoAnswer"},   {7, "Wrong End Byte"},
        {8, "swBreak"},    {9, ""},
        {255, ""}};
    for (auto [code, text] : cases)
        EXPECT_EQ(state_text(FrameState{static_cast<std::uint8_t>(code)}), text) << code;
}

TEST(LinRules, ModelAndPortTexts) {
    EXPECT_EQ(checksum_model_text(ChecksumModel{0}), "---");
    EXPECT_EQ(checksum_model_text(ChecksumModel{1}), "classic");
    EXPECT_EQ(checksum_model_text(ChecksumModel{2}), "enhanced");
    EXPECT_EQ(checksum_model_text(ChecksumModel{3}), "---");
    const std::vector<std::pair<int, std::string_view>> ports = {
        {0, "COM 1"}, {1, "COM 1"}, {2, "COM 2"}, {3, "COM 3"},  {4, "COM 4"},
        {5, "COM 5"}, {6, "COM 6"}, {7, "COM 1"}, {255, "COM 1"}};
    for (auto [port, text] : ports)
        EXPECT_EQ(port_text(port), text) << port;
}

TEST(LinRules, ProtectedIdentifierTableMatchesTheParityFormula) {
    for (unsigned id = 0; id < 64; ++id) {
        auto bit = [id](int n) { return (id >> n) & 1u; };
        const unsigned p0 = bit(0) ^ bit(1) ^ bit(2) ^ bit(4);
        const unsigned p1 = 1u ^ bit(1) ^ bit(3) ^ bit(4) ^ bit(5);
        EXPECT_EQ(protected_id(id), id | p0 << 6 | p1 << 7) << id;
    }
    const std::vector<std::pair<int, int>> known = {{0, 0x80},    {1, 0xC1},    {2, 0x42},
                                                    {3, 0x03},    {0x10, 0x50}, {0x3C, 0x3C},
                                                    {0x3D, 0x7D}, {63, 0xBF}};
    for (auto [id, pid] : known)
        EXPECT_EQ(protected_id(id), pid) << id;
}

struct ChecksumCase {
    std::vector<std::uint8_t> data;
    std::uint8_t pid;
    std::uint8_t classic;
    std::uint8_t enhanced;
};

TEST(LinRules, Checksums) {
    const std::vector<ChecksumCase> cases = {
        {{}, 0x80, 0xFF, 0x7F},
        {{0xFF}, 0x80, 0x00, 0x7F},       // 0x80 + 0xFF wraps to 0x7F, carry makes 0x80
        {{0xFF, 0x01}, 0x80, 0xFE, 0x7E}, // 0xFF + 0x01 wraps to 0x00, carry makes 0x01
        {{0x01, 0x02}, 0x50, 0xFC, 0xAC},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0x3C, 0xFF, 0xC3},
        {{0x4A, 0x55, 0x93, 0xE5}, 0xE2, 0xE6, 0x04}, // the sum wraps twice
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classic_checksum(c.data), c.classic);
        EXPECT_EQ(enhanced_checksum(c.pid, c.data), c.enhanced);
    }
}

TEST(LinRules, ModelDetectionTriesClassicFirst) {
    const std::vector<std::uint8_t> data = {0x01, 0x02};
    EXPECT_EQ(detect_checksum_model(0x50, data, 0xFC), ChecksumModel::classic);
    EXPECT_EQ(detect_checksum_model(0x50, data, 0xAC), ChecksumModel::enhanced);
    EXPECT_EQ(detect_checksum_model(0x50, data, 0x00), ChecksumModel::unknown);
    // A protected identifier of 0 makes both sums equal: classic wins.
    EXPECT_EQ(detect_checksum_model(0x00, data, 0xFC), ChecksumModel::classic);
}

TEST(LinRules, Lin1xResponseLength) {
    for (unsigned id = 0; id < 64; ++id) {
        const int expected = id >= 0x30 ? 8 : id >= 0x20 ? 4 : 2;
        EXPECT_EQ(lin1x_response_length(id), expected) << id;
        EXPECT_EQ(lin1x_response_length(protected_id(id)), expected) << id;
    }
}

// A full 8-byte frame at 19200 baud: 14 + 20 + 90 = 124 bits. The header alone (no slave
// answered) has no checksum byte; noise without a sync byte counts only what it held.
TEST(LinRules, WireBitsOfARecord) {
    LinFrameRecord full;
    full.header[1] = sync_byte;
    full.header[2] = protected_id(0x10);
    full.data_length = 8;
    LinFrameRecord header_only = full;
    header_only.data_length = 0;
    LinFrameRecord two = full;
    two.data_length = 2;
    LinFrameRecord noise;
    noise.header[0] = 0x80;
    noise.header[1] = 0x13;
    noise.data_length = 0;
    LinFrameRecord bad_sync; // a break followed by a byte that is no sync
    bad_sync.header[1] = 0x13;
    bad_sync.data_length = 0;
    LinFrameRecord lone_break; // a break and then nothing
    lone_break.data_length = 0;
    const struct {
        const LinFrameRecord& record;
        std::uint32_t break_bits, delimiter_bits, bits;
    } cases[] = {
        {full, 13, 1, 124}, {full, 18, 4, 132},    {header_only, 13, 1, 34}, {two, 13, 1, 34 + 30},
        {noise, 13, 1, 20}, {bad_sync, 13, 1, 24}, {lone_break, 13, 1, 14},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wire_bits(c.record, c.break_bits, c.delimiter_bits), c.bits) << c.bits;
}

} // namespace
} // namespace tarvek
