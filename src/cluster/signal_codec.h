#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cluster/runtime_tables.h"
#include "cluster/signal_value.h"

namespace tarvek {

// LIN bit order: a signal's bit 0 sits at its offset counted from bit 0 of data byte 0,
// and its higher bits follow upwards, little-endian across the bytes.
void pack_bits(std::span<std::uint8_t> data, unsigned offset, unsigned size, std::uint32_t value);
std::uint32_t unpack_bits(std::span<const std::uint8_t> data, unsigned offset, unsigned size);

// A signal's value as the run holds it: one element for a scalar, one per byte for an array.
using SignalValue = std::vector<std::uint16_t>;

void pack_signal(std::span<std::uint8_t> data, const RtSignal& signal, unsigned offset,
                 const SignalValue& value);
SignalValue unpack_signal(std::span<const std::uint8_t> data, const RtSignal& signal,
                          unsigned offset);

// Whether a signal of this size lies wholly inside a frame of `length` bytes.
bool signal_fits(const RtSignal& signal, unsigned offset, int length);

// The value column and the unit ("DIM") column of a signal row, and both as one text.
struct DisplayValue {
    std::string value;
    std::string unit;
    std::string text; // as display_text() says it
};

// The value as a SignalReading holds it: a scalar's number, an array's bytes from byte 0 up.
std::uint64_t raw_of(const RtSignal& signal, const SignalValue& value);

// The value column and unit through the encoding, as read_signal_value reads it.
DisplayValue display_value(const RtSignal& signal, const RtEncoding* encoding,
                           const SignalValue& value);

// Reads a value typed by the user for a signal: a logical text of its encoding, a physical
// value with or without its unit (turned back into the raw value), a raw number as C reads
// it, or for an array bytes in hex separated by blanks. False when nothing fits.
bool parse_signal_value(const RtSignal& signal, const RtEncoding* encoding, const std::string& text,
                        SignalValue& out);

} // namespace tarvek
