#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "cli/record_json.h"
#include "cli_harness.h"

namespace tarvek::cli {
namespace {

std::string printed(const char* format, double value) {
    char text[400];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

TraceEntry measured_entry(float bits) {
    TraceEntry entry;
    entry.record.port = 1;
    entry.record.state = FrameState::ok;
    entry.record.data_length = 0;
    entry.timing.measured = true;
    entry.timing.frame_bits = bits;
    entry.timing.response_bits = bits;
    entry.timing.interbyte_bits = bits;
    return entry;
}

// The hand-written numbers must be the digits printf gives, for times made from microsecond
// counts and for any other double, and for bit times at their ties.
TEST(RecordJson, TimesAndBitTimesAreWrittenAsPrintfWritesThem) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> times = {0.0,         -0.0,       1e-6,          0.9999995,   0.0000005,
                                 123.4567895, 4294967295, 4294967296.25, 1e20,        -2.5e-6,
                                 nan,         1.0 / 3.0,  0.1234565,     86400.000001};
    std::vector<float> bits = {0.0f,
                               0.25f,
                               0.75f,
                               1.25f,
                               2.5f,
                               0.05f,
                               0.15f,
                               63.9f,
                               110.8f,
                               -1.25f,
                               1e9f,
                               3e38f,
                               std::numeric_limits<float>::infinity(),
                               static_cast<float>(nan)};
    std::mt19937_64 random(3);
    for (int i = 0; i < 20000; ++i) {
        times.push_back(static_cast<double>(random() % 10'000'000'000'000ULL) / 1e6);
        times.push_back(std::ldexp(static_cast<double>(random() % (1ULL << 53)), -40));
        bits.push_back(static_cast<float>(random() % 40000) / 64.0f);
        bits.push_back(static_cast<float>(static_cast<double>(random() % 100000) / 997.0));
    }
    for (double t : times) {
        LinFrameRecord record;
        record.data_length = 0;
        ASSERT_EQ(field(record_json(record, t), "time"), printed("%.6f", t)) << t;
    }
    for (float b : bits) {
        const std::string line = entry_json(measured_entry(b), 0);
        const std::string expected =
            std::isnan(b) ? "null" : printed("%.1f", static_cast<double>(b));
        ASSERT_EQ(field(line, "frame_bits"), expected) << b;
    }
}

TEST(RecordJson, TextsAreQuotedAndBytesWrittenAsHexPairs) {
    EXPECT_EQ(json_string("a\"b\\c\n\r\t\x01\x1f ü"), R"("a\"b\\c\n\r\t\u0001\u001f ü")");
    EXPECT_EQ(json_string(""), R"("")");
    std::string out = "x";
    const std::uint8_t bytes[] = {0x00, 0x0a, 0xf0, 0xff};
    append_hex_bytes(out, bytes);
    EXPECT_EQ(out, "x00 0a f0 ff");
    EXPECT_EQ(hex_bytes(bytes), "00 0a f0 ff");
}

} // namespace
} // namespace tarvek::cli
