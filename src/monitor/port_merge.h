#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "lin/record_queue.h"
#include "lin/trace_entry.h"

namespace tarvek {

// Several ports' queues read as one stream ordered by time stamp (every transceiver stamps on
// the same clock). Each queue is in order by itself; a record is only stamped when it is
// finished, which can be a time-out after its last byte, so an entry is held until no port can
// still hand over an earlier one: every other port has shown a later stamp, or the entry is
// older than the reorder window. Entries of one port keep their queue's order, equal stamps go
// in port order, and an entry that comes later than the window allows is handed out late rather
// than lost.
class PortMerge {
  public:
    // At most `limit` entries are held; past it the oldest go out whatever the window says.
    PortMerge(std::vector<RecordQueue*> queues, std::int64_t window_ticks,
              std::size_t limit = 65536);

    // Takes what waits in every queue, then appends to `out`, oldest first, up to `max` entries
    // that no port can still precede at clock time `now`; returns how many. Read `now` before
    // the call, so that every entry finished by then is in its queue.
    std::size_t pop_ready(std::vector<TraceEntry>& out, std::int64_t now, std::size_t max);
    // Everything held and queued, in order: once the transceivers have stopped.
    std::size_t pop_all(std::vector<TraceEntry>& out, std::size_t max);
    std::size_t held() const { return held_; }

  private:
    static constexpr std::int64_t never = std::numeric_limits<std::int64_t>::min();

    struct Source {
        RecordQueue* queue = nullptr;
        std::deque<TraceEntry> waiting;
        std::int64_t latest = never; // the stamp of the last entry taken from the queue
    };

    void take_queued();
    // The port whose first waiting entry is the oldest; npos when none waits.
    std::size_t oldest() const;
    // Moves the front entry of `port` into `out`.
    void give(std::size_t port, std::vector<TraceEntry>& out);
    std::int64_t others_latest(std::size_t port) const;

    std::vector<Source> sources_;
    std::int64_t window_;
    std::size_t limit_;
    std::size_t held_ = 0;
    std::vector<TraceEntry> batch_;
};

// How long a quiet port holds the others' entries back: longer than a record waits for its
// time-out in the receive path (the longest of the ports'), capped at a second so that a long
// time-out keeps the stream live. `frequency`: the clock's ticks per second.
std::int64_t reorder_window_ticks(std::uint32_t longest_timeout_ms, std::int64_t frequency);

} // namespace tarvek
