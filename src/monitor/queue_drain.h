#pragma once

#include <cstddef>
#include <vector>

#include "lin/record_queue.h"
#include "monitor/monitor_views.h"

namespace tarvek {

// Told around each batch, so a view model can announce rows before they exist and report
// the changed rows after.
class DrainObserver {
  public:
    virtual ~DrainObserver() = default;
    virtual void before_batch(const BatchPlan& plan) = 0;
    virtual void after_batch(const BatchResult& result) = 0;
};

// A tick takes every waiting record, in batches of `batch` records; after `max_batches`
// it stops so the window can paint and answer input, and the next tick goes on.
struct DrainLimits {
    std::size_t batch = 4096;
    std::size_t max_batches = 64;
};

// What the monitor timer does on every tick. `buffer` is reused between ticks. Returns the
// number of records taken from the queue.
std::size_t drain_queue(RecordQueue& queue, MonitorViews& views,
                        std::vector<LinFrameRecord>& buffer, DrainObserver* observer,
                        DrainLimits limits = {});

} // namespace tarvek
