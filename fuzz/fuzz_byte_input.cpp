// Drives the receive path's byte input with arbitrary bytes, line-error codes and time gaps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lin/frame_assembler.h"
#include "lin/lin_rules.h"
#include "serial/device.h"

using namespace tarvek;

namespace {
void check(const TraceEntry& e) {
    const LinFrameRecord& r = e.record;
    // The length must leave room for the checksum inside the data field.
    if (r.data_length > 8) std::abort();
    if (r.state > FrameState::sw_break) std::abort();
    if (e.timing.measured && !(e.timing.frame_bits >= 0)) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    FrameAssembler::Config config;
    config.timeout_ticks = 5000;
    config.ticks_per_second = 1'000'000;
    FrameAssembler assembler(config, check);
    assembler.announce(protected_id(data[0] & 0x3F), data[0] % 10, 0);
    std::int64_t time = 0;
    // Each step takes three input bytes: the byte, a selector for its line error or a
    // no-byte marker, and the time gap before it.
    for (std::size_t i = 1; i + 2 < size; i += 3) {
        const std::uint8_t byte = data[i];
        const std::uint8_t sel = data[i + 1];
        time += data[i + 2] * 97;
        switch (sel % 8) {
        case 0:
            assembler.input(0, true, line_error::idle, time);
            break;
        case 1:
            assembler.input(byte, false, line_error::brk, time);
            break;
        case 2:
            assembler.input(byte, false, line_error::framing, time);
            break;
        case 3:
            assembler.input(byte, false, line_error::overrun, time);
            break;
        case 4:
            assembler.announce(protected_id(byte & 0x3F), byte % 12, time);
            break;
        default:
            assembler.input(byte, false, line_error::none, time);
            break;
        }
    }
    assembler.input(0, true, line_error::closed, time);
    return 0;
}
