#include "cluster/signal_codec.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace tarvek {

void pack_bits(std::span<std::uint8_t> data, unsigned offset, unsigned size, std::uint32_t value) {
    for (unsigned i = 0; i < size; ++i) {
        const unsigned bit = offset + i;
        if (bit / 8 >= data.size()) return;
        const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
        // A value has 32 bits; a wider field gets zeros above them.
        if (i < 32 && ((value >> i) & 1u))
            data[bit / 8] |= mask;
        else
            data[bit / 8] &= static_cast<std::uint8_t>(~mask);
    }
}

std::uint32_t unpack_bits(std::span<const std::uint8_t> data, unsigned offset, unsigned size) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < size && i < 32; ++i) {
        const unsigned bit = offset + i;
        if (bit / 8 >= data.size()) break;
        if ((data[bit / 8] >> (bit % 8)) & 1u) value |= 1u << i;
    }
    return value;
}

void pack_signal(std::span<std::uint8_t> data, const RtSignal& signal, unsigned offset,
                 const SignalValue& value) {
    if (signal.is_array) {
        for (unsigned i = 0; i * 8 < signal.size; ++i)
            pack_bits(data, offset + i * 8, 8, i < value.size() ? value[i] & 0xFF : 0);
        return;
    }
    pack_bits(data, offset, signal.size, value.empty() ? 0 : value[0]);
}

SignalValue unpack_signal(std::span<const std::uint8_t> data, const RtSignal& signal,
                          unsigned offset) {
    SignalValue value;
    if (signal.is_array) {
        for (unsigned i = 0; i * 8 < signal.size; ++i)
            value.push_back(static_cast<std::uint16_t>(unpack_bits(data, offset + i * 8, 8)));
        return value;
    }
    value.push_back(static_cast<std::uint16_t>(unpack_bits(data, offset, signal.size)));
    return value;
}

bool signal_fits(const RtSignal& signal, unsigned offset, int length) {
    return signal.size > 0 && length > 0 &&
           offset + signal.size <= static_cast<unsigned>(length) * 8;
}

namespace {
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// What the value column shows of a physical value that has a logical text too,
// "-20 (Initial)" or "-20 Degree (Initial)": the text in brackets adds nothing to read.
std::string without_logical_note(const std::string& text, const RtEncoding* encoding) {
    if (!encoding || text.empty() || text.back() != ')') return text;
    // A logical text may end in brackets of its own: "Fault (internal)".
    for (const RtLogicalValue& l : encoding->logical)
        if (l.text == text) return text;
    for (const RtLogicalValue& l : encoding->logical) {
        const std::string note = " (" + l.text + ")";
        if (text.size() > note.size() && text.ends_with(note))
            return trim(text.substr(0, text.size() - note.size()));
    }
    return text;
}

// Printable characters and \xNN escapes, as reading_text writes an ASCII value.
bool read_ascii_text(const std::string& text, SignalValue& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c != '\\') {
            if (c < 0x20 || c >= 0x7F) return false;
            out.push_back(c);
            continue;
        }
        if (i + 3 >= text.size() || text[i + 1] != 'x' ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 3])))
            return false;
        const unsigned long b = std::strtoul(text.substr(i + 2, 2).c_str(), nullptr, 16);
        out.push_back(static_cast<std::uint16_t>(b));
        i += 3;
    }
    return true;
}

bool read_digits(const std::string& text, std::uint64_t& nibbles) {
    nibbles = 0;
    if (text.empty() || text.size() > 16) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        nibbles = (nibbles << 4) | static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

// "0x50": the raw value, whatever the encoding's ranges are.
bool read_hex_raw(const std::string& text, unsigned long& out) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    for (std::size_t i = 2; i < text.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    errno = 0;
    out = std::strtoul(text.c_str() + 2, nullptr, 16);
    return errno == 0;
}

// A decimal number ("-12.5", "1e3") and what follows it; false for anything else (strtod
// would also take hex, "inf" and "nan").
bool read_decimal(const std::string& text, double& value, std::string& rest) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t digits_at = i;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
        ++i;
    if (i == digits_at || text.compare(digits_at, i - digits_at, ".") == 0) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value)) return false;
    const std::string_view number(text.c_str(), static_cast<std::size_t>(end - text.c_str()));
    if (number.size() < i || number.find_first_not_of("0123456789.+-eE") != number.npos)
        return false;
    rest = trim(end);
    return true;
}

bool parse_c_unsigned(const std::string& text, unsigned long& out) {
    if (text.empty() || text[0] == '-') return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtoul(text.c_str(), &end, 0);
    return errno == 0 && end != text.c_str() && *end == '\0';
}
} // namespace

std::uint64_t raw_of(const RtSignal& signal, const SignalValue& value) {
    if (!signal.is_array) return value.empty() ? 0 : value[0];
    std::uint64_t raw = 0;
    for (std::size_t i = 0; i < value.size() && i < 8; ++i)
        raw |= static_cast<std::uint64_t>(value[i] & 0xFF) << (8 * i);
    return raw;
}

DisplayValue display_value(const RtSignal& signal, const RtEncoding* encoding,
                           const SignalValue& value) {
    const SignalReading r = read_signal_value(signal, encoding, raw_of(signal, value));
    return {reading_text(r), r.unit ? *r.unit : std::string(), display_text(r)};
}

bool parse_signal_value(const RtSignal& signal, const RtEncoding* encoding,
                        const std::string& input, SignalValue& out) {
    const std::string text = without_logical_note(trim(input), encoding);
    if (text.empty()) return false;
    const std::uint32_t max_raw = signal.size >= 16 ? 0xFFFF : (1u << signal.size) - 1;
    // What the value column shows reads back: characters of an ASCII value, digits of BCD.
    if (encoding && encoding->ascii && signal.is_array) {
        SignalValue chars;
        if (read_ascii_text(input, chars) && chars.size() == signal.size / 8) {
            out = chars;
            return true;
        }
    }
    if (encoding && encoding->bcd) {
        const std::size_t digits = signal.is_array ? signal.size / 4 : (signal.size + 3) / 4;
        std::uint64_t nibbles = 0;
        if (text.size() == digits && read_digits(text, nibbles)) {
            if (!signal.is_array && nibbles > max_raw) return false;
            out.clear();
            if (!signal.is_array) out.push_back(static_cast<std::uint16_t>(nibbles));
            // An array carries its first two digits in byte 0, high nibble first.
            for (std::size_t i = 0; signal.is_array && i < digits / 2; ++i)
                out.push_back(
                    static_cast<std::uint16_t>((nibbles >> (4 * (digits - 2 - 2 * i))) & 0xFF));
            return true;
        }
    }
    if (signal.is_array) {
        std::istringstream in(text);
        SignalValue bytes;
        std::string item;
        while (in >> item) {
            char* end = nullptr;
            const unsigned long b = std::strtoul(item.c_str(), &end, 16);
            if (*end != '\0' || b > 0xFF) return false;
            bytes.push_back(static_cast<std::uint16_t>(b));
        }
        if (bytes.size() != signal.size / 8) return false;
        out = bytes;
        return true;
    }
    // One reading for every editor: "0x.." is raw, a logical text is logical, and a number
    // with a unit or a plain decimal is physical and must fall in one of the encoding's ranges.
    unsigned long raw = 0;
    if (read_hex_raw(text, raw) ||
        (text.size() > 6 && text.compare(text.size() - 6, 6, " (raw)") == 0 &&
         parse_c_unsigned(trim(text.substr(0, text.size() - 6)), raw))) {
        if (raw > max_raw) return false;
        out = {static_cast<std::uint16_t>(raw)};
        return true;
    }
    if (encoding) {
        for (const RtLogicalValue& l : encoding->logical)
            if (l.text == text && l.value >= 0 && static_cast<std::uint32_t>(l.value) <= max_raw) {
                out = {static_cast<std::uint16_t>(l.value)};
                return true;
            }
    }
    if (encoding && !encoding->physical.empty()) {
        double phys = 0;
        std::string unit;
        if (!read_decimal(text, phys, unit)) return false;
        for (const RtPhysicalRange& p : encoding->physical) {
            if (p.scale == 0.0 || (!unit.empty() && unit != p.unit)) continue;
            const double exact = (phys - p.offset) / p.scale;
            if (!(std::fabs(exact) < 1e9)) continue;
            const long r = std::lround(exact);
            if (r >= p.min && r <= p.max && r >= 0 && static_cast<std::uint32_t>(r) <= max_raw) {
                out = {static_cast<std::uint16_t>(r)};
                return true;
            }
        }
        return false;
    }
    // Without physical ranges a plain number is the raw value.
    if (!parse_c_unsigned(text, raw) || raw > max_raw) return false;
    out = {static_cast<std::uint16_t>(raw)};
    return true;
}

} // namespace tarvek
