/*
 * Moves entries from the port queues into the views, straight from the queue when there is one and
 * through a PortMerge when there are several. The choice is made in set_queues, and drain and
 * flush just follow whether merge_ exists.
 */
#include "monitor/port_drain.h"

namespace tarvek {

void PortDrain::set_queues(std::vector<RecordQueue*> queues, std::int64_t window_ticks) {
    queues_ = std::move(queues);
    // The old merge goes even when the new set needs none, since drain and flush would otherwise
    // keep reading the old queues through it.
    merge_.reset();
    if (queues_.size() > 1) merge_ = std::make_unique<PortMerge>(queues_, window_ticks);
}

std::size_t PortDrain::drain(MonitorViews& views, std::vector<TraceEntry>& buffer,
                             const BatchTap& tap, std::int64_t now, DrainLimits limits) {
    if (queues_.empty()) return 0;
    if (!merge_) return drain_queue(*queues_.front(), views, buffer, tap, limits);
    return drain_batches(
        [this, now](std::vector<TraceEntry>& out, std::size_t count) {
            return merge_->pop_ready(out, now, count);
        },
        views, buffer, tap, limits);
}

std::size_t PortDrain::flush(MonitorViews& views, std::vector<TraceEntry>& buffer,
                             const BatchTap& tap, DrainLimits limits) {
    if (queues_.empty()) return 0;
    if (!merge_) return drain_queue(*queues_.front(), views, buffer, tap, limits);
    // A stopped port's queue is final: no tick limit, everything goes.
    limits.max_batches = static_cast<std::size_t>(-1);
    return drain_batches([this](std::vector<TraceEntry>& out,
                                std::size_t count) { return merge_->pop_all(out, count); },
                         views, buffer, tap, limits);
}

} // namespace tarvek
