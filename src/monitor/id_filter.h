#pragma once

#include <bitset>
#include <cstddef>

#include "lin/lin_frame_record.h"

namespace tarvek {

// The identifiers the monitor shows while a filter is set: frame identifiers 0..63 (the
// protected identifier without its parity bits). An empty filter shows everything.
struct IdFilter {
    std::bitset<64> ids;

    bool active() const { return ids.any(); }
    bool accepts(const LinFrameRecord& record) const {
        return !active() || ids.test(record.protected_id() & 0x3F);
    }
};

} // namespace tarvek
