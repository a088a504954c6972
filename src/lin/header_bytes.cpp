#include "lin/header_bytes.h"

namespace tarvek {

bool header_pair_valid(std::uint32_t break_bits, std::uint32_t delimiter_bits) {
    if (break_bits < min_break_bits || break_bits > max_break_bits) return false;
    if (delimiter_bits < min_delimiter_bits || delimiter_bits > max_delimiter_bits ||
        delimiter_bits == 10)
        return false;
    const std::uint32_t sum = break_bits + delimiter_bits;
    return sum <= max_header_pair_bits && sum % 10 != 0;
}

// Layout rule. The n = break + delimiter bit times are cut into ceil(n / 10) UART frames of
// ten bit times each: bit time 10k is frame k's start bit (always dominant), 10k + 9 its stop
// bit (always recessive), and 10k + 1 + j its data bit j (sent LSB first). A data bit is 0
// while its bit time lies inside the break and 1 from the delimiter on; the data bits behind
// the delimiter are 1 too, so the line stays recessive to the last stop bit and the sync
// byte's start bit follows directly. Example: 13/1 gives 00 fc (bits 0..12 low, 13.. high).
HeaderBytes compute_header_bytes(std::uint32_t break_bits, std::uint32_t delimiter_bits) {
    HeaderBytes result;
    if (!header_pair_valid(break_bits, delimiter_bits)) {
        result.fell_back = true;
        break_bits = 13;
        delimiter_bits = 1;
    }
    result.break_bits = break_bits;
    result.delimiter_bits = delimiter_bits;
    const std::uint32_t total = break_bits + delimiter_bits;
    result.count = static_cast<std::uint8_t>((total + 9) / 10);
    for (std::uint32_t frame = 0; frame < result.count; ++frame) {
        std::uint8_t value = 0;
        for (std::uint32_t bit = 0; bit < 8; ++bit) {
            const std::uint32_t time = frame * 10 + 1 + bit;
            if (time >= break_bits) value |= static_cast<std::uint8_t>(1u << bit);
        }
        result.bytes[frame] = value;
    }
    return result;
}

} // namespace tarvek
