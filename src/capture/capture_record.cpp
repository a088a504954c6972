#include "capture/capture_record.h"

#include <algorithm>

#include "lin/lin_rules.h"

namespace tarvek {

LinFrameRecord wakeup_record(std::uint8_t port) {
    LinFrameRecord r;
    r.port = port;
    r.data_length = 1;
    r.data[0] = wakeup_byte;
    return r;
}

LinFrameRecord bus_sleep_record(std::uint8_t port) {
    LinFrameRecord r;
    r.port = port;
    r.data_length = 0;
    return r;
}

CaptureEvent event_of(const LinFrameRecord& record) {
    // A wake-up row has no header at all: no sync byte, only the 0x80 as its data.
    if (record.header[1] == 0 && record.header[2] == 0 && record.data_length == 1 &&
        record.data[0] == wakeup_byte)
        return CaptureEvent::wakeup;
    // No byte at all, not even a break: the row of a bus event, never a frame.
    if (record.state == FrameState::ok && record.checksum_model == ChecksumModel::unknown &&
        record.data_length == 0 &&
        std::all_of(record.header, record.header + 3, [](std::uint8_t b) { return b == 0; }))
        return CaptureEvent::bus_sleep;
    return CaptureEvent::none;
}

TraceEntry CaptureEntries::operator()(const CaptureRecord& capture) {
    TraceEntry entry;
    entry.record = capture.record;
    entry.timing = capture.timing;
    entry.cut = capture.cut;
    if (capture.event == CaptureEvent::go_to_sleep) {
        entry.kind = TraceEntry::Kind::go_to_sleep;
    } else if (capture.event == CaptureEvent::bus_sleep) {
        entry.kind = TraceEntry::Kind::bus_sleep;
        after_sleep_ = true;
    } else if (after_sleep_) {
        entry.wakes_bus = !capture.record.is_wakeup();
        after_sleep_ = false;
    }
    return entry;
}

} // namespace tarvek
