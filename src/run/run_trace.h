#pragma once

#include <cstddef>
#include <vector>

#include "lin/lin_frame_record.h"

namespace tarvek {

// The schedule run's trace into the main window's record list, bounded so that a run left
// tracing cannot grow the list without end.
inline constexpr std::size_t run_trace_limit = 1024;

// Appends the record; false once the list holds more than the limit, when tracing stops.
inline bool add_to_run_trace(std::vector<LinFrameRecord>& list, const LinFrameRecord& record) {
    list.push_back(record);
    return list.size() <= run_trace_limit;
}

} // namespace tarvek
