#pragma once

#include <bitset>
#include <cstddef>

#include "lin/lin_frame_record.h"

namespace tarvek {

// The identifiers the monitor shows while a filter is set: frame identifiers 0..63 (the
// protected identifier without its parity bits). An empty filter shows everything; a set
// one never shows a wake-up signal, which has no identifier.
struct IdFilter {
    std::bitset<64> ids;

    bool active() const { return ids.any(); }
    bool accepts(const LinFrameRecord& record) const {
        return !active() || (!record.is_wakeup() && ids.test(record.protected_id() & 0x3F));
    }
    bool operator==(const IdFilter&) const = default;
};

// What the log shows: the identifier filter, and all states or only the errors (every state
// other than ok).
struct ViewFilter {
    IdFilter ids;
    bool errors_only = false;

    bool active() const { return ids.active() || errors_only; }
    // A bus sleep is neither an identifier nor an error: only an unset filter shows it.
    bool accepts(const LinFrameRecord& record, bool bus_sleep = false) const {
        if (bus_sleep) return !active();
        return ids.accepts(record) && (!errors_only || record.state != FrameState::ok);
    }
    bool operator==(const ViewFilter&) const = default;
};

} // namespace tarvek
