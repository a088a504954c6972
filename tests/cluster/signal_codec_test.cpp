/*
 * Checks the path between a signal's value, its bits in a frame and the text a user sees or types.
 * pack_bits and pack_signal write into a buffer of ones and their unpack partners read it back.
 * display_value turns a raw value into text through an optional encoding, and parse_signal_value
 * goes the other way, refusing what does not fit. The later tests join the two, so that shown text
 * must parse to the value it came from.
 */
#include <gtest/gtest.h>

#include "cluster/signal_codec.h"

namespace tarvek {
namespace {

TEST(SignalCodec, PackAndUnpackInLinBitOrder) {
    struct Case {
        unsigned offset, size;
        std::uint32_t value;
        std::vector<std::uint8_t> bytes; // from all-ones
    };
    // Offsets count from bit 0 of the first byte. With offset 6 and size 16, value 1 sets bit 6
    // and clears bits 7 to 21, giving 7F 00 C0: the two top bits of the last byte belong to no
    // signal and must survive.
    const std::vector<Case> cases = {
        {0, 8, 0x12, {0x12, 0xFF, 0xFF}},
        {0, 1, 0, {0xFE, 0xFF, 0xFF}},
        {7, 1, 0, {0x7F, 0xFF, 0xFF}},
        {4, 8, 0xA5, {0x5F, 0xFA, 0xFF}},    // across a byte boundary: low nibble first
        {8, 16, 0x1234, {0xFF, 0x34, 0x12}}, // little-endian across bytes
        {3, 10, 0x000, {0x07, 0xE0, 0xFF}},
        {6, 16, 0xFFFF, {0xFF, 0xFF, 0xFF}},
        {6, 16, 0x0001, {0x7F, 0x00, 0xC0}},
    };
    for (const auto& c : cases) {
        // Starting from ones shows both that zeros of the value are written and that bits outside
        // the signal are left alone.
        std::vector<std::uint8_t> data(3, 0xFF);
        pack_bits(data, c.offset, c.size, c.value);
        EXPECT_EQ(data, c.bytes) << c.offset << "/" << c.size;
        EXPECT_EQ(unpack_bits(data, c.offset, c.size), c.value) << c.offset << "/" << c.size;
    }
}

TEST(SignalCodec, ByteArraysRoundTrip) {
    RtSignal array{"arr", 24, true, {1, 2, 3}, "M", -1};
    std::vector<std::uint8_t> data(4, 0xFF);
    pack_signal(data, array, 8, {0xAA, 0xBB, 0xCC});
    EXPECT_EQ(data, (std::vector<std::uint8_t>{0xFF, 0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(unpack_signal(data, array, 8), (SignalValue{0xAA, 0xBB, 0xCC}));
    // The offset is in bits and the length in bytes: 8 + 24 = 32 bits just fills four bytes, while
    // 16 + 24 = 40 does not fit.
    EXPECT_TRUE(signal_fits(array, 8, 4));
    EXPECT_FALSE(signal_fits(array, 16, 4));
}

TEST(SignalCodec, DisplayThroughTheEncoding) {
    // A physical row holds first raw, last raw, scale, offset and unit. Raw 100 gives 100 * 0.5 -
    // 40 = 10 and raw 201, in the second row, gives 201 + 60 = 261.
    RtEncoding enc{"Temp",
                   {{0xFF, "Not available"}},
                   {{0, 200, 0.5, -40.0, "degC"}, {201, 254, 1.0, 60.0, "degC"}}};
    RtSignal s{"t", 8, false, {0}, "S1", 0};
    const std::vector<std::tuple<int, std::string, std::string>> cases = {
        {0xFF, "Not available", ""},
        {0, "-40", "degC"},
        {100, "10", "degC"},
        {201, "261", "degC"},
        {255, "Not available", ""}};
    for (auto [raw, value, unit] : cases) {
        const DisplayValue d = display_value(s, &enc, {static_cast<std::uint16_t>(raw)});
        EXPECT_EQ(d.value, value) << raw;
        EXPECT_EQ(d.unit, unit) << raw;
    }
    EXPECT_EQ(display_value(s, nullptr, {77}).value, "77");
    RtSignal arr{"a", 16, true, {0, 0}, "S1", -1};
    EXPECT_EQ(display_value(arr, nullptr, {0x0A, 0xFF}).value, "0a ff");
}

TEST(SignalCodec, ParsesWhatTheUserTypes) {
    RtEncoding enc{"Temp", {{0xFF, "Not available"}}, {{0, 200, 0.5, -40.0, "degC"}}};
    RtSignal s{"t", 8, false, {0}, "S1", 0};
    SignalValue v;
    ASSERT_TRUE(parse_signal_value(s, &enc, "Not available", v));
    EXPECT_EQ(v, SignalValue{0xFF});
    ASSERT_TRUE(parse_signal_value(s, &enc, "10 degC", v));
    // The conversion runs backwards: (10 + 40) / 0.5 = 100.
    EXPECT_EQ(v, SignalValue{100});
    ASSERT_TRUE(parse_signal_value(s, &enc, " -40 ", v));
    EXPECT_EQ(v, SignalValue{0});
    EXPECT_FALSE(parse_signal_value(s, &enc, "10 km/h", v));
    EXPECT_FALSE(parse_signal_value(s, &enc, "1000", v)); // beyond every range and 8 bits
    RtSignal bits{"b", 4, false, {0}, "M", -1};
    // Without an encoding a number is taken as raw, and the width alone limits it: four bits hold
    // 15 but not 16.
    ASSERT_TRUE(parse_signal_value(bits, nullptr, "0xF", v));
    EXPECT_EQ(v, SignalValue{15});
    EXPECT_FALSE(parse_signal_value(bits, nullptr, "16", v));
    EXPECT_FALSE(parse_signal_value(bits, nullptr, "abc", v));
    RtSignal arr{"a", 16, true, {0, 0}, "M", -1};
    ASSERT_TRUE(parse_signal_value(arr, nullptr, "0a ff", v));
    EXPECT_EQ(v, (SignalValue{0x0A, 0xFF}));
    // An array needs as many bytes as it is wide; one byte for a 16-bit array is refused, not
    // padded.
    EXPECT_FALSE(parse_signal_value(arr, nullptr, "0a", v));
}

// Every editor reads a value the same way: hex is raw, a logical text logical, a plain decimal
// or a number with a unit physical, and a value outside the encoding is refused.
TEST(SignalCodec, HexIsRawDecimalsArePhysicalAndOutOfRangeIsRefused) {
    const RtEncoding window{"WindowPosition", {{255, "Not available"}}, {{0, 200, 0.5, 0, "%"}}};
    const RtEncoding rain{"Rain", {}, {{0, 100, 1, 0, "%"}}};
    const RtEncoding lock{"Lock", {{0, "Unlocked"}, {1, "Locked"}}, {}};
    const RtSignal byte{"s", 8, false, {0}, "S1", 0};
    // With window, 40 means 40 / 0.5 = raw 80, while 101 would be raw 202, past the range's end at
    // 200. With rain, 101 is refused though it fits eight bits, yet 0x65, the same number as hex,
    // is accepted because hex bypasses the ranges. Lock has no physical range, so a plain 1 is raw
    // there, but a unit is refused.
    const struct {
        const RtEncoding* encoding;
        std::string typed;
        int raw; // -1: refused
    } cases[] = {
        {&window, "0x50", 0x50},
        {&window, "0X50", 0x50},
        {&window, "40", 80},
        {&window, "40 %", 80},
        {&window, "40%", 80},
        {&window, "12.5", 25},
        {&window, "Not available", 255},
        {&window, "0xff", 255},
        {&window, "255 (raw)", 255},
        {&window, "101", -1},
        {&window, "-1", -1},
        {&window, "0x100", -1},
        {&window, "40 lx", -1},
        {&window, "inf", -1},
        {&window, "nan", -1},
        {&window, "0x50 %", -1},
        {&window, "1e300", -1},
        {&window, ".", -1},
        {&rain, "101", -1},
        {&rain, "101 %", -1},
        {&rain, "100", 100},
        {&rain, "0x65", 0x65},
        {&lock, "Locked", 1},
        {&lock, "1", 1},
        {&lock, "0x1", 1},
        {&lock, "1 %", -1},
        {nullptr, "200", 200},
        {nullptr, "256", -1},
    };
    for (const auto& c : cases) {
        SignalValue v;
        const bool read = parse_signal_value(byte, c.encoding, c.typed, v);
        EXPECT_EQ(read, c.raw >= 0) << c.typed;
        // Both conditions are needed: a refused case holds -1, which must not be cast and compared
        // as a value.
        if (read && c.raw >= 0) {
            EXPECT_EQ(v, SignalValue{static_cast<std::uint16_t>(c.raw)}) << c.typed;
        }
    }
}

// What the value column shows of an ASCII or BCD signal is what the user types back.
TEST(SignalCodec, TextAndDigitsReadBackAsTheyShow) {
    RtEncoding ascii{"Text", {}, {}};
    ascii.ascii = true;
    RtEncoding bcd{"Digits", {}, {}};
    bcd.bcd = true;
    const RtSignal text2{"t", 16, true, {0, 0}, "M", 0};
    const RtSignal word{"w", 16, false, {0}, "M", 0};
    // The doubled backslash makes the typed text a backslash, x and two hex digits, which stand
    // for one byte. BCD keeps its leading zero: 0x0912 is typed as 0912.
    const struct {
        const RtSignal* signal;
        const RtEncoding* encoding;
        std::string typed;
        SignalValue value;
    } cases[] = {
        {&text2, &ascii, "AB", {0x41, 0x42}},    {&text2, &ascii, "A\\x00", {0x41, 0x00}},
        {&text2, &ascii, "41 43", {0x41, 0x43}}, // hex bytes still read
        {&text2, &bcd, "1234", {0x12, 0x34}},    {&word, &bcd, "0912", {0x0912}},
    };
    for (const auto& c : cases) {
        SignalValue v;
        ASSERT_TRUE(parse_signal_value(*c.signal, c.encoding, c.typed, v)) << c.typed;
        EXPECT_EQ(v, c.value) << c.typed;
        // The shown text may differ from the typed one, as 41 43 shows as AC; only the value has
        // to survive the round trip.
        const std::string shown = display_value(*c.signal, c.encoding, v).value;
        SignalValue again;
        ASSERT_TRUE(parse_signal_value(*c.signal, c.encoding, shown, again)) << shown;
        EXPECT_EQ(again, v) << shown;
    }
    SignalValue v;
    // Three characters do not fit two bytes, an escape needs two hex digits, and a is no decimal
    // digit.
    EXPECT_FALSE(parse_signal_value(text2, &ascii, "ABC", v));
    EXPECT_FALSE(parse_signal_value(text2, &ascii, "A\\x4", v));
    EXPECT_FALSE(parse_signal_value(word, &bcd, "09a2", v));
}

} // namespace
} // namespace tarvek
