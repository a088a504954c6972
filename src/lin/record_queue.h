#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "lin/lin_frame_record.h"
#include "lin/trace_entry.h"

namespace tarvek {

// First-in first-out queue of record copies between the receive thread and its consumer,
// guarded by one mutex. It holds at most `capacity` records: when the consumer cannot keep
// up, a new record is counted as lost instead of growing the queue without bound or making
// the receive thread wait. It carries trace entries (a record with its timing, or a bus
// event), and hands them out whole: a bus sleep is as much the bus's story as a frame.
class RecordQueue {
  public:
    // About 100 MB of entries: minutes of a flooded port, far beyond any real bus.
    static constexpr std::size_t default_capacity = 1'000'000;

    explicit RecordQueue(std::size_t capacity = default_capacity);

    // False when the queue was full and the entry was counted as lost.
    bool push(const TraceEntry& entry);
    // A record without timing, as an entry of its own.
    bool push(const LinFrameRecord& record);
    // False when nothing was waiting (nothing taken).
    bool pop(TraceEntry& out);
    // Moves up to `max` entries into `out` (appended), events included; returns how many.
    std::size_t pop_batch(std::vector<TraceEntry>& out, std::size_t max);
    std::size_t size() const;
    std::size_t capacity() const { return capacity_; }
    // Records refused since construction (or the last reset_lost) because the queue was full.
    std::uint64_t lost() const;
    void reset_lost();
    void clear();

  private:
    mutable std::mutex mutex_;
    std::deque<TraceEntry> records_;
    std::size_t capacity_;
    std::uint64_t lost_ = 0;
};

} // namespace tarvek
