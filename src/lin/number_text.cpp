#include "lin/number_text.h"

#include <charconv>
#include <cmath>

namespace tarvek {

namespace {
constexpr char hex_digits[] = "0123456789abcdef";

constexpr double powers_of_ten[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                    1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};

// Room for any double in fixed notation with up to 17 places.
constexpr std::size_t fixed_room = 352;

template <typename... Format> void append_to_chars(std::string& out, double value, Format... f) {
    char text[fixed_room];
    char* end = std::to_chars(text, text + fixed_room, value, f...).ptr;
    out.append(text, static_cast<std::size_t>(end - text));
}

// `scaled` / 10^places with its places written out.
void append_scaled(std::string& out, std::uint64_t scaled, int places) {
    std::uint64_t unit = 1;
    for (int i = 0; i < places; ++i)
        unit *= 10;
    append_unsigned(out, scaled / unit);
    if (places == 0) return;
    out.push_back('.');
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(places));
    std::uint64_t rest = scaled % unit;
    for (int i = places - 1; i >= 0; --i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
}
} // namespace

void append_unsigned(std::string& out, std::uint64_t value) {
    char text[20];
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, static_cast<std::size_t>(end - text));
}

void append_signed(std::string& out, std::int64_t value) {
    char text[20];
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, static_cast<std::size_t>(end - text));
}

void append_fixed(std::string& out, double value, int decimals) {
    // The common case, a time made from a count of microseconds: when the value is the
    // double nearest n / 10^places and the spacing of doubles there is below half the last
    // place, the value rounds to n, so n's digits are the text.
    if (std::isfinite(value) && decimals >= 0 && decimals <= 17) {
        const double magnitude = std::fabs(value);
        const double unit = powers_of_ten[decimals];
        if (magnitude * unit < 2251799813685248.0) { // 2^51
            const auto scaled = static_cast<std::uint64_t>(magnitude * unit + 0.5);
            if (static_cast<double>(scaled) / unit == magnitude) {
                // printf keeps the sign of a negative value that rounds to zero, and of -0.
                if (std::signbit(value)) out.push_back('-');
                append_scaled(out, scaled, decimals);
                return;
            }
        }
    }
    append_to_chars(out, value, std::chars_format::fixed, decimals);
}

void append_general(std::string& out, double value, int precision) {
    // A whole number of no more digits than the precision is written as it is.
    if (std::isfinite(value) && precision >= 1 && precision <= 17) {
        const double magnitude = std::fabs(value);
        if (magnitude < powers_of_ten[precision] && magnitude == std::floor(magnitude)) {
            if (std::signbit(value)) out.push_back('-');
            append_unsigned(out, static_cast<std::uint64_t>(magnitude));
            return;
        }
    }
    append_to_chars(out, value, std::chars_format::general, precision);
}

void append_hex_list(std::string& out, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    const std::size_t at = out.size();
    out.resize(at + bytes.size() * 3 - 1);
    char* p = out.data() + at;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) *p++ = ' ';
        *p++ = hex_digits[bytes[i] >> 4];
        *p++ = hex_digits[bytes[i] & 0xF];
    }
}

} // namespace tarvek
