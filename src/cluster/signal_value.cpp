#include "cluster/signal_value.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "lin/number_text.h"

namespace tarvek {

std::string_view kind_text(ValueKind kind) {
    switch (kind) {
    case ValueKind::logical:
        return "logical";
    case ValueKind::physical:
        return "physical";
    case ValueKind::raw:
        return "raw";
    case ValueKind::bytes:
        return "bytes";
    case ValueKind::ascii:
        return "ascii";
    case ValueKind::bcd:
        return "bcd";
    }
    return "raw";
}

namespace {
unsigned nibble_count(const SignalReading& r) {
    return r.is_array ? r.byte_count() * 2 : (r.bits + 3u) / 4u;
}

// The i-th decimal digit as the bus carries it: an array byte by byte from byte 0, each
// byte's high nibble first; a scalar from its most significant nibble down.
unsigned nibble(const SignalReading& r, unsigned i) {
    if (r.is_array) {
        const std::uint8_t b = r.byte(i / 2);
        return i % 2 == 0 ? b >> 4 : b & 0x0Fu;
    }
    const unsigned from_top = nibble_count(r) - 1 - i;
    return static_cast<unsigned>(r.raw >> (4 * from_top)) & 0x0Fu;
}

bool bcd_number(const SignalReading& r, double& number) {
    number = 0.0;
    for (unsigned i = 0; i < nibble_count(r); ++i) {
        const unsigned digit = nibble(r, i);
        if (digit > 9) return false;
        number = number * 10.0 + digit;
    }
    return true;
}

bool in_range(std::uint64_t raw, int min, int max) {
    if (max < 0 || max < min) return false;
    return raw >= static_cast<std::uint64_t>(std::max(min, 0)) &&
           raw <= static_cast<std::uint64_t>(max);
}

bool covers(const RtEncoding& e) {
    return !e.logical.empty() || !e.physical.empty();
}

// The logical text of a physical value, in brackets behind the number (and its unit).
void append_logical_note(std::string& text, const SignalReading& r) {
    if (!r.logical) return;
    text += " (";
    text += *r.logical;
    text += ')';
}
} // namespace

SignalReading read_signal_value(const RtSignal& signal, const RtEncoding* encoding,
                                std::uint64_t raw) {
    SignalReading r;
    r.raw = raw;
    r.bits = static_cast<std::uint8_t>(signal.size > 64 ? 64 : signal.size);
    r.is_array = signal.is_array;
    if (encoding && !signal.is_array) {
        for (const RtLogicalValue& l : encoding->logical) {
            if (l.value >= 0 && static_cast<std::uint64_t>(l.value) == raw) {
                r.logical = &l.text;
                break;
            }
        }
        // A raw value that a range covers keeps its physical value and unit; a logical
        // text of the same value stands beside them.
        for (const RtPhysicalRange& p : encoding->physical) {
            if (!in_range(raw, p.min, p.max)) continue;
            const double scaled = p.scale * static_cast<double>(raw);
            double value = scaled + p.offset;
            // Cancellation leaves a residue such as 7e-15 where the terms meet at 0.
            if (std::fabs(value) <= 1e-12 * std::max(std::fabs(scaled), std::fabs(p.offset)))
                value = 0.0;
            r.kind = ValueKind::physical;
            r.has_value = true;
            r.value = value;
            r.unit = &p.unit;
            return r;
        }
        if (r.logical) {
            r.kind = ValueKind::logical;
            return r;
        }
    }
    if (encoding && encoding->bcd) {
        double number = 0.0;
        if (bcd_number(r, number)) {
            r.kind = ValueKind::bcd;
            r.has_value = true;
            r.value = number;
            return r;
        }
    }
    if (encoding && encoding->ascii) {
        r.kind = ValueKind::ascii;
        return r;
    }
    r.kind = signal.is_array ? ValueKind::bytes : ValueKind::raw;
    r.uncovered = encoding && (covers(*encoding) || encoding->bcd);
    return r;
}

const RtEncoding* encoding_of(const RuntimeTables& tables, const RtSignal& signal) {
    if (signal.encoding < 0 || static_cast<std::size_t>(signal.encoding) >= tables.encodings.size())
        return nullptr;
    return &tables.encodings[static_cast<std::size_t>(signal.encoding)];
}

void append_value_number(std::string& out, double value) {
    if (value == 0.0) value = 0.0; // -0 shows as 0
    append_general(out, value, 10);
}

std::string format_value_number(double value) {
    std::string text;
    append_value_number(text, value);
    return text;
}

void append_reading_text(std::string& out, const SignalReading& r) {
    switch (r.kind) {
    case ValueKind::logical:
        if (r.logical) out += *r.logical;
        return;
    case ValueKind::physical:
        append_value_number(out, r.value);
        append_logical_note(out, r);
        return;
    case ValueKind::raw:
        append_unsigned(out, r.raw);
        if (r.uncovered) out += " (raw)";
        return;
    case ValueKind::bytes: {
        std::uint8_t bytes[8];
        const unsigned count = std::min(r.byte_count(), 8u);
        for (unsigned i = 0; i < count; ++i)
            bytes[i] = r.byte(i);
        append_hex_list(out, std::span(bytes, count));
        return;
    }
    case ValueKind::ascii: {
        static constexpr char hex_digits[] = "0123456789abcdef";
        for (unsigned i = 0; i < r.byte_count(); ++i) {
            const std::uint8_t c = r.byte(i);
            if (c >= 0x20 && c < 0x7F && c != '\\') {
                out += static_cast<char>(c);
            } else {
                out += "\\x";
                out += hex_digits[c >> 4];
                out += hex_digits[c & 0x0F];
            }
        }
        return;
    }
    case ValueKind::bcd:
        for (unsigned i = 0; i < nibble_count(r); ++i)
            out += static_cast<char>('0' + nibble(r, i));
        return;
    }
}

std::string reading_text(const SignalReading& r) {
    std::string text;
    append_reading_text(text, r);
    return text;
}

std::string display_text(const SignalReading& reading) {
    if (reading.kind != ValueKind::physical) return reading_text(reading);
    std::string text = format_value_number(reading.value);
    if (reading.unit && !reading.unit->empty()) text += " " + *reading.unit;
    append_logical_note(text, reading);
    return text;
}

} // namespace tarvek
