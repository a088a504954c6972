#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cluster/runtime_tables.h"

namespace tarvek {

// What a signal's shown value is: a logical text, a physical number with its unit, the raw
// number (no encoding, or none of its values covers the raw one), a byte array's bytes,
// characters or decimal digits.
enum class ValueKind : std::uint8_t { logical, physical, raw, bytes, ascii, bcd };

// "logical", "physical", "raw", "bytes", "ascii", "bcd".
std::string_view kind_text(ValueKind kind);

// One signal's raw value read through its encoding. Holds no text of its own: the logical
// text and the unit point into the runtime tables, so reading a frame allocates nothing.
struct SignalReading {
    std::uint64_t raw = 0; // a scalar's value, or an array's bytes with byte 0 lowest
    std::uint8_t bits = 0; // the signal's size
    bool is_array = false;
    ValueKind kind = ValueKind::raw;
    // The encoding has logical values or ranges, and none of them covers the raw value.
    bool uncovered = false;
    bool has_value = false; // `value` holds the physical value, or the number BCD digits make
    double value = 0.0;
    const std::string* unit = nullptr;    // a physical range's unit
    const std::string* logical = nullptr; // the matching logical value's text, also beside
                                          // a physical value whose range covers the raw one

    unsigned byte_count() const { return (bits + 7u) / 8u; }
    std::uint8_t byte(unsigned i) const { return static_cast<std::uint8_t>(raw >> (8 * i)); }
};

// Reads `raw` (as SignalReading::raw holds it) through the signal's encoding: the first
// physical range that holds it (with the text of a logical value that matches too), else a
// logical value's text, else BCD digits or ASCII characters when the encoding says so, else
// the raw value. A byte array is shown as its bytes unless the encoding makes them
// characters or digits.
SignalReading read_signal_value(const RtSignal& signal, const RtEncoding* encoding,
                                std::uint64_t raw);

// The signal's encoding in the tables, or null.
const RtEncoding* encoding_of(const RuntimeTables& tables, const RtSignal& signal);

// A number as the value column shows it: ten significant digits at most, so that the
// rounding of a scale such as 0.2 never shows, and no "-0".
std::string format_value_number(double value);
void append_value_number(std::string& out, double value);

// The value column's text, without the unit: "Not available", "-0.6", "-20 (Initial)",
// "77 (raw)", "0a ff", "AB", "1234". Characters outside printable ASCII show as \xNN.
std::string reading_text(const SignalReading& reading);
// The same appended to `out`, for writers that fill one buffer.
void append_reading_text(std::string& out, const SignalReading& reading);

// The value with its unit as one text, as a run prints its signals: "12 %", "Not available",
// "-20 Degree (Initial)".
std::string display_text(const SignalReading& reading);

} // namespace tarvek
