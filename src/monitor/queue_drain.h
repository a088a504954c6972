#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "lin/record_queue.h"
#include "monitor/monitor_views.h"

namespace tarvek {

// Sees each batch before the views take it (a recording writes it to its file).
using BatchTap = std::function<void(std::span<const TraceEntry>)>;

// A tick takes every waiting entry, bus events included, in batches of `batch` entries; after
// `max_batches` it stops so the window can paint and answer input, and the next tick goes on. The
// queue's lock is held only while a batch is copied out, never while the views take it.
struct DrainLimits {
    std::size_t batch = 4096;
    std::size_t max_batches = 64;
};

// What the monitor timer does on every tick. `buffer` is reused between ticks. Returns the
// number of entries taken from the queue.
std::size_t drain_queue(RecordQueue& queue, MonitorViews& views, std::vector<TraceEntry>& buffer,
                        const BatchTap& tap = {}, DrainLimits limits = {});

// The same tick over any source of entries: `pop` puts at most `count` entries into `buffer`
// (emptied before) and returns how many.
using EntryPop = std::function<std::size_t(std::vector<TraceEntry>& buffer, std::size_t count)>;
std::size_t drain_batches(const EntryPop& pop, MonitorViews& views, std::vector<TraceEntry>& buffer,
                          const BatchTap& tap, DrainLimits limits);

} // namespace tarvek
