#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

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

// What the log shows: the identifier filter, all states or only the errors (every state
// other than ok), and every port or one (0: every port).
struct ViewFilter {
    IdFilter ids;
    bool errors_only = false;
    std::uint8_t port = 0;

    bool active() const { return ids.active() || errors_only || port != 0; }
    // A bus sleep is neither an identifier nor an error: shown unless one of those is asked
    // for, and on its own bus only.
    bool accepts(const LinFrameRecord& record, bool bus_sleep = false) const {
        if (port != 0 && record.port != port) return false;
        if (bus_sleep) return !ids.active() && !errors_only;
        return ids.accepts(record) && (!errors_only || record.state != FrameState::ok);
    }
    bool operator==(const ViewFilter&) const = default;
};

} // namespace tarvek
