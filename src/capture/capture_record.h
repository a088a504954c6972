#pragma once

#include <cstdint>

#include "lin/lin_frame_record.h"
#include "lin/trace_entry.h"

namespace tarvek {

// What a record of a capture stands for besides a plain frame: a wake-up signal, the
// master's go-to-sleep command as an interface's event (no frame bytes), or the bus gone
// quiet (no frame).
enum class CaptureEvent : std::uint8_t { none, wakeup, go_to_sleep, bus_sleep };

// One record read from a capture file: the trace record as the receive path would have made
// it, its time, and whether it stands for a bus event rather than a frame.
struct CaptureRecord {
    LinFrameRecord record;
    // Microseconds since the reader's time origin (see CaptureReader::origin_unix_us); the
    // record's time_stamp holds the same, so its clock runs at 1 MHz.
    std::int64_t time_us = 0;
    CaptureEvent event = CaptureEvent::none;
    // The frame's measured timing, where the capture kept it: JSON lines keep all of it, a
    // pcapng frame marked too long its time alone (its spaces are NaN).
    FrameTiming timing{};
    // The input ended inside this frame: the record holds only the bytes that came.
    bool cut = false;
};

// A wake-up as the log shows it: its own row holding the one byte 0x80.
LinFrameRecord wakeup_record(std::uint8_t port = 1);
// A bus event (bus sleep, go-to-sleep): no bytes at all, only the port.
LinFrameRecord bus_sleep_record(std::uint8_t port = 1);
// The event a record stands for when it came through a writer that has no event form.
CaptureEvent event_of(const LinFrameRecord& record);

// The records of one capture, in order, as the entries the receive path hands on: a bus
// sleep as its event, and the first record after one as the traffic that woke the bus
// (unless it is a wake-up signal, which is the wake-up itself).
class CaptureEntries {
  public:
    TraceEntry operator()(const CaptureRecord& capture);

  private:
    bool after_sleep_ = false;
};

} // namespace tarvek
