#include "lin/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tarvek {
namespace {

std::string printed(const char* format, int digits, double value) {
    char text[400];
    std::snprintf(text, sizeof text, format, digits, value);
    return text;
}

// The values that take each path: times from microsecond counts (the fast path), their
// neighbours one double away (ties and near-ties that must fall back), negatives, -0,
// values past the fast path's range, and non-finite ones.
std::vector<double> sample_values() {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  -0.5,
                                  0.0000005,
                                  0.0000015,
                                  0.0000025,
                                  -0.0000004,
                                  1.0005,
                                  2.675,
                                  123456.789,
                                  -17.936,
                                  3999999004.896914,
                                  4294967296.0,
                                  2251799813.685248,
                                  1e15,
                                  1e22,
                                  -1e300,
                                  5e-324,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 random(31);
    for (int i = 0; i < 20000; ++i) {
        const auto us = static_cast<std::int64_t>(random() % 4'000'000'000'000'000ULL);
        const double t = static_cast<double>(us) / 1e6;
        values.push_back(t);
        values.push_back(std::nextafter(t, 0.0));
        values.push_back(std::nextafter(t, 1e300));
        values.push_back(static_cast<double>(random() % 65536) * 0.3937 - 50);
        values.push_back(static_cast<double>(random() % 65536) * 1e-7);
        values.push_back(
            std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 80)));
    }
    return values;
}

TEST(NumberText, FixedAndGeneralFormsAreWhatPrintfWrites) {
    const std::vector<double> values = sample_values();
    for (int digits : {0, 1, 3, 6, 10, 17}) {
        for (double v : values) {
            std::string fixed, general;
            append_fixed(fixed, v, digits);
            ASSERT_EQ(fixed, printed("%.*f", digits, v)) << digits << " places of " << v;
            if (digits == 0) continue;
            append_general(general, v, digits);
            ASSERT_EQ(general, printed("%.*g", digits, v)) << digits << " digits of " << v;
        }
    }
}

TEST(NumberText, IntegersAndBytesAppendToWhatIsThere) {
    std::string text = "n=";
    append_unsigned(text, 18446744073709551615ULL);
    text += ' ';
    append_signed(text, std::numeric_limits<std::int64_t>::min());
    text += " [";
    append_hex_list(text, {});
    text += "] [";
    const std::uint8_t bytes[] = {0x00, 0x55, 0xc1, 0xff};
    append_hex_list(text, bytes);
    text += ']';
    EXPECT_EQ(text, "n=18446744073709551615 -9223372036854775808 [] [00 55 c1 ff]");
}

} // namespace
} // namespace tarvek
