/*
 * Checks how a raw number becomes a reading with a kind, a text, a unit and sometimes a numeric
 * value. read_signal_value picks the kind from the signal and its optional encoding, and
 * reading_text and display_text render the result without and with the unit. Other tests feed the
 * shown text back through parse_signal_value, and follow scale and offset from a description file
 * through convert_ldf to the displayed number.
 */
#include <gtest/gtest.h>

#include "cluster/ldf_convert.h"
#include "cluster/signal_codec.h"
#include "cluster/signal_value.h"
#include "ldf/ldf.h"

namespace tarvek {
namespace {

TEST(SignalValue, KindsAndTextsThroughTheEncoding) {
    const RtEncoding temp{"Temp",
                          {{0xFF, "Not available"}},
                          {{0, 200, 0.5, -40.0, "degC"}, {201, 254, 1.0, 60.0, "degC"}}};
    RtEncoding logical_only{"State", {{0, "Off"}, {1, "On"}}, {}};
    RtEncoding ascii{"Text", {}, {}};
    ascii.ascii = true;
    RtEncoding bcd{"Digits", {}, {}};
    bcd.bcd = true;
    const RtSignal byte{"t", 8, false, {0}, "S1", 0};
    const RtSignal word{"w", 16, false, {0}, "S1", 0};
    const RtSignal array2{"a", 16, true, {0, 0}, "S1", 0};
    const RtSignal array3{"a3", 24, true, {0, 0, 0}, "S1", 0};
    struct Case {
        const RtSignal* signal;
        const RtEncoding* encoding;
        // An array's first byte is the lowest one here: 0xFF0A shows as 0a ff, and 0x3412 in BCD
        // as 1234. A scalar BCD value reads from its highest digit instead, so 0x0912 shows as
        // 0912.
        std::uint64_t raw;
        ValueKind kind;
        std::string text;
        std::string unit;
    };
    // In the three-byte ASCII case the backslash, 5C, is itself shown as an escape. Left plain, it
    // could not be told from the start of an escape when the text is typed back.
    const std::vector<Case> cases = {
        {&byte, &temp, 0xFF, ValueKind::logical, "Not available", ""},
        {&byte, &temp, 0, ValueKind::physical, "-40", "degC"},
        {&byte, &temp, 201, ValueKind::physical, "261", "degC"},
        {&byte, &logical_only, 1, ValueKind::logical, "On", ""},
        // No value of the encoding covers 7: the raw number, marked, never as physical.
        {&byte, &logical_only, 7, ValueKind::raw, "7 (raw)", ""},
        {&byte, nullptr, 77, ValueKind::raw, "77", ""},
        {&array2, nullptr, 0xFF0A, ValueKind::bytes, "0a ff", ""},
        {&array2, &ascii, 0x4241, ValueKind::ascii, "AB", ""},
        {&array3, &ascii, 0x005C41, ValueKind::ascii, "A\\x5c\\x00", ""},
        {&byte, &ascii, 0x7A, ValueKind::ascii, "z", ""},
        {&array2, &bcd, 0x3412, ValueKind::bcd, "1234", ""},
        {&word, &bcd, 0x0912, ValueKind::bcd, "0912", ""},
        // A nibble above 9 is no digit: the bytes show as they are, marked by the kind.
        {&array2, &bcd, 0x3A12, ValueKind::bytes, "12 3a", ""},
    };
    for (const Case& c : cases) {
        const SignalReading r = read_signal_value(*c.signal, c.encoding, c.raw);
        EXPECT_EQ(r.kind, c.kind) << c.text;
        EXPECT_EQ(reading_text(r), c.text);
        // The unit is a pointer and may be null, so it is tested before it is read.
        EXPECT_EQ(r.unit ? *r.unit : std::string(), c.unit) << c.text;
        EXPECT_EQ(r.has_value, c.kind == ValueKind::physical || c.kind == ValueKind::bcd) << c.text;
    }
    EXPECT_EQ(read_signal_value(array2, &bcd, 0x3412).value, 1234.0);
    // uncovered needs an encoding that has no entry for the value. With no encoding at all the
    // number is just raw, which is why 77 above shows without the (raw) mark.
    EXPECT_EQ(read_signal_value(byte, &logical_only, 7).uncovered, true);
    EXPECT_EQ(read_signal_value(byte, nullptr, 7).uncovered, false);
}

// A raw value that a physical range covers keeps its value and unit even when a logical value
// names it too; the logical text stands beside the number in every text.
TEST(SignalValue, APhysicalValueKeepsTheLogicalTextBesideIt) {
    // Raw 0 is in both lists, 4 only in the range (4 * 0.5 - 20 = -18), and 127 only among the
    // logical values, so the three cases cover each combination. 127 is also the largest value of
    // the 7-bit signal.
    const RtEncoding temp{
        "encTemperature", {{0, "Initial"}, {127, "Invalid"}}, {{0, 80, 0.5, -20.0, "Degree"}}};
    const RtSignal s{"Motor1Temp", 7, false, {5}, "Motor1", 0};
    const struct {
        std::uint64_t raw;
        ValueKind kind;
        std::string text, with_unit;
        double value;
    } cases[] = {
        {0, ValueKind::physical, "-20 (Initial)", "-20 Degree (Initial)", -20.0},
        {4, ValueKind::physical, "-18", "-18 Degree", -18.0},
        {127, ValueKind::logical, "Invalid", "Invalid", 0.0},
    };
    for (const auto& c : cases) {
        const SignalReading r = read_signal_value(s, &temp, c.raw);
        EXPECT_EQ(r.kind, c.kind) << c.raw;
        // Exact comparison works because 0.5 and these results have exact binary forms; a scale
        // such as 0.2 needs a tolerance. A purely logical reading leaves the value at 0.
        EXPECT_EQ(r.value, c.value) << c.raw;
        EXPECT_EQ(reading_text(r), c.text);
        EXPECT_EQ(display_text(r), c.with_unit);
        const DisplayValue shown = display_value(s, &temp, {static_cast<std::uint16_t>(c.raw)});
        EXPECT_EQ(shown.text, c.with_unit);
        // What the value column shows reads back to the same raw value, with or without unit.
        for (const std::string& typed : {shown.value, shown.text}) {
            SignalValue back;
            ASSERT_TRUE(parse_signal_value(s, &temp, typed, back)) << typed;
            EXPECT_EQ(back, SignalValue{static_cast<std::uint16_t>(c.raw)}) << typed;
        }
    }
    const SignalReading initial = read_signal_value(s, &temp, 0);
    // Both pointers are asserted before they are read, since a null one would crash the test
    // program instead of failing this test.
    ASSERT_NE(initial.logical, nullptr);
    EXPECT_EQ(*initial.logical, "Initial");
    ASSERT_NE(initial.unit, nullptr);
    EXPECT_EQ(*initial.unit, "Degree");
    EXPECT_EQ(read_signal_value(s, &temp, 4).logical, nullptr);

    // A logical text with brackets of its own still reads as itself.
    const RtEncoding faults{"Faults", {{1, "internal"}, {2, "Fault (internal)"}}, {}};
    SignalValue v;
    ASSERT_TRUE(parse_signal_value(s, &faults, "Fault (internal)", v));
    EXPECT_EQ(v, SignalValue{2});
}

TEST(SignalValue, KindNames) {
    const std::vector<std::pair<ValueKind, std::string>> names = {
        {ValueKind::logical, "logical"}, {ValueKind::physical, "physical"},
        {ValueKind::raw, "raw"},         {ValueKind::bytes, "bytes"},
        {ValueKind::ascii, "ascii"},     {ValueKind::bcd, "bcd"}};
    for (const auto& [kind, name] : names)
        EXPECT_EQ(kind_text(kind), name);
}

// The float of the model turned raw 250 of (0.2, -50) into 7.45058e-07 and raw 247 into
// -0.599999: the tables keep the numbers the file wrote.
TEST(SignalValue, ScaleAndOffsetAsTheFileWroteThem) {
    const auto file = ldf::LDF::from_text(R"(LIN_description_file;
LIN_protocol_version = "2.1";
LIN_language_version = "2.1";
LIN_speed = 19.2 kbps;
Nodes { Master: M, 10 ms, 0.1 ms; Slaves: S1; }
Signals { Current: 8, 0, S1, M; }
Frames { Power: 0x22, S1, 1 { Current, 0; } }
Signal_encoding_types { Amps { physical_value, 0, 255, 0.2, -50, "A"; } }
Signal_representation { Amps: Current; }
)",
                                          "amps.ldf");
    const RuntimeTables t = convert_ldf(*file);
    const int s = t.find_signal("Current");
    // A negative index means the signal was not found, so it must be ruled out before the cast to
    // an unsigned index.
    ASSERT_GE(s, 0);
    const RtSignal& signal = t.signals[static_cast<std::size_t>(s)];
    const RtEncoding* encoding = encoding_of(t, signal);
    ASSERT_NE(encoding, nullptr);
    // Expected values follow raw * 0.2 - 50: 250 gives 0, 247 gives -0.6 and 255 gives 1.
    const struct {
        std::uint16_t raw;
        std::string text;
        double value;
    } cases[] = {{250, "0", 0.0}, {247, "-0.6", -0.6}, {0, "-50", -50.0}, {255, "1", 1.0}};
    for (const auto& c : cases) {
        const DisplayValue d = display_value(signal, encoding, {c.raw});
        EXPECT_EQ(d.value, c.text) << c.raw;
        EXPECT_EQ(d.unit, "A");
        // 0.2 has no exact binary form, so a tolerance is needed. 1e-12 still lies far below the
        // error of about 7e-07 that single precision leaves at raw 250.
        EXPECT_NEAR(read_signal_value(signal, encoding, c.raw).value, c.value, 1e-12) << c.raw;
    }
}

TEST(SignalValue, NumbersShowWithoutRoundingNoise) {
    // Negative zero must lose its sign, and 0.1 * 3, which is slightly above 0.3 as a double, must
    // not show its trailing digits.
    const std::vector<std::pair<double, std::string>> cases = {
        {-0.0, "0"}, {0.1 * 3, "0.3"}, {65.535, "65.535"}, {123456.7, "123456.7"}, {-40, "-40"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(format_value_number(value), text) << value;
}

} // namespace
} // namespace tarvek
