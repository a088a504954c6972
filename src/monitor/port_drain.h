#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lin/record_queue.h"
#include "monitor/monitor_views.h"
#include "monitor/port_merge.h"
#include "monitor/queue_drain.h"

namespace tarvek {

// The monitor tick over every open port. One port is drained as drain_queue does; several go
// through a PortMerge first, so the views take one stream ordered by time in which each entry
// keeps its port.
class PortDrain {
  public:
    // The queues of the open ports, the main one first; `window_ticks` as PortMerge takes it.
    // What the old queues still hold is lost to the views: flush() first when a port goes.
    void set_queues(std::vector<RecordQueue*> queues, std::int64_t window_ticks);
    const std::vector<RecordQueue*>& queues() const { return queues_; }

    // What a tick at clock time `now` takes, within `limits`; returns the entries taken.
    std::size_t drain(MonitorViews& views, std::vector<TraceEntry>& buffer, const BatchTap& tap,
                      std::int64_t now, DrainLimits limits = {});
    // Everything held and queued, whatever the other ports may still bring: before a port's
    // transceiver goes, once it has stopped.
    std::size_t flush(MonitorViews& views, std::vector<TraceEntry>& buffer, const BatchTap& tap,
                      DrainLimits limits = {});
    // Entries taken from the queues that wait for the other ports.
    std::size_t held() const { return merge_ ? merge_->held() : 0; }

  private:
    std::vector<RecordQueue*> queues_;
    std::unique_ptr<PortMerge> merge_;
};

} // namespace tarvek
