#pragma once

#include <cstdint>

#include "lin/lin_frame_record.h"

namespace tarvek {

// How long a received frame took on the wire, from the time stamps of its bytes, in bit
// times of the port's rate. Every byte is stamped when it was complete, so a time is only as
// fine as the stamps: an adapter that hands bytes over in bursts makes the bytes of one
// burst look simultaneous.
struct FrameTiming {
    bool measured = false;    // a header and at least one response byte, and a known rate
    float frame_bits = 0;     // break start to the end of the last byte (see frame_timing.h)
    float limit_bits = 0;     // the longest the frame may take: 1.4 x its nominal time
    float response_bits = 0;  // response space: the end of the identifier to the first byte
    float interbyte_bits = 0; // the longest space between two response bytes

    bool too_long() const { return measured && frame_bits > limit_bits; }
};

// What the receive path hands on: a trace record with what it knows beside the record's
// fixed 80 bytes, or a bus event that is no frame at all.
struct TraceEntry {
    enum class Kind : std::uint8_t {
        record,    // `record` holds a frame, a wake-up or the bytes of a broken header
        bus_sleep, // no traffic for the sleep time; `record` holds only port and time stamp
        // A capture's go-to-sleep event: an interface that told the command, not its bytes;
        // `record` holds only port and time stamp.
        go_to_sleep,
    };
    LinFrameRecord record{};
    FrameTiming timing{};
    Kind kind = Kind::record;
    // The first record after a bus sleep: traffic that woke the bus. A wake-up record is
    // the wake-up itself and does not carry the flag.
    bool wakes_bus = false;
    // The input ended (end of file, a stop, the end of a listening time) inside this frame:
    // the record holds only the bytes that came, and its state says nothing about the bus.
    bool cut = false;
    // With `cut`: how many header bytes came (break, sync, identifier), when fewer than three.
    std::uint8_t header_count = 3;

    bool is_record() const { return kind == Kind::record; }
};

} // namespace tarvek
