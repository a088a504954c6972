#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "lin/lin_frame_record.h"
#include "lin/lin_rules.h"
#include "lin/record_queue.h"

namespace tarvek::test {

// A trace record as the receive path finishes it: the header of `id`, the data, and a
// checksum model found when the state is ok and data came.
inline LinFrameRecord frame_record(int id, std::vector<std::uint8_t> data,
                                   FrameState state = FrameState::ok) {
    LinFrameRecord r;
    r.port = 1;
    r.header[0] = 0x00;
    r.header[1] = sync_byte;
    r.header[2] = protected_id(static_cast<std::uint8_t>(id));
    r.state = state;
    r.data_length = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), r.data);
    r.checksum_model =
        state == FrameState::ok && !data.empty() ? ChecksumModel::enhanced : ChecksumModel::unknown;
    return r;
}

// Up to `max` entries from `queue`, keeping the frame records (for tests that look at frames
// alone); returns how many records were appended to `out`.
inline std::size_t take_records(RecordQueue& queue, std::vector<LinFrameRecord>& out,
                                std::size_t max) {
    std::vector<TraceEntry> entries;
    queue.pop_batch(entries, max);
    const std::size_t before = out.size();
    for (const TraceEntry& e : entries)
        if (e.is_record()) out.push_back(e.record);
    return out.size() - before;
}

// Records as the receive path hands them on, without timing.
inline std::vector<TraceEntry> entries_of(std::span<const LinFrameRecord> records) {
    std::vector<TraceEntry> out;
    out.reserve(records.size());
    for (const LinFrameRecord& r : records)
        out.push_back(TraceEntry{r});
    return out;
}

// The next entry of `queue` that is a frame record; false when none is waiting.
inline bool take_record(RecordQueue& queue, LinFrameRecord& out) {
    TraceEntry entry;
    while (queue.pop(entry))
        if (entry.is_record()) {
            out = entry.record;
            return true;
        }
    return false;
}

} // namespace tarvek::test
