#include "monitor/port_drain.h"

namespace tarvek {

void PortDrain::set_queues(std::vector<RecordQueue*> queues, std::int64_t window_ticks) {
    queues_ = std::move(queues);
    merge_.reset();
    if (queues_.size() > 1) merge_ = std::make_unique<PortMerge>(queues_, window_ticks);
}

std::size_t PortDrain::hand_on(MonitorViews& views, std::vector<TraceEntry>& buffer,
                               const BatchTap& tap, DrainLimits limits,
                               const std::function<std::size_t()>& pop) {
    std::size_t taken = 0;
    for (std::size_t n = 0; n < limits.max_batches; ++n) {
        buffer.clear();
        if (pop() == 0) break;
        taken += buffer.size();
        if (tap) tap(buffer);
        views.commit(buffer);
        if (buffer.size() < limits.batch) break;
    }
    return taken;
}

std::size_t PortDrain::drain(MonitorViews& views, std::vector<TraceEntry>& buffer,
                             const BatchTap& tap, std::int64_t now, DrainLimits limits) {
    if (queues_.empty()) return 0;
    if (!merge_) return drain_queue(*queues_.front(), views, buffer, tap, limits);
    return hand_on(views, buffer, tap, limits,
                   [&] { return merge_->pop_ready(buffer, now, limits.batch); });
}

std::size_t PortDrain::flush(MonitorViews& views, std::vector<TraceEntry>& buffer,
                             const BatchTap& tap, DrainLimits limits) {
    if (queues_.empty()) return 0;
    if (!merge_) return drain_queue(*queues_.front(), views, buffer, tap, limits);
    // A stopped port's queue is final: no tick limit, everything goes.
    limits.max_batches = static_cast<std::size_t>(-1);
    return hand_on(views, buffer, tap, limits,
                   [&] { return merge_->pop_all(buffer, limits.batch); });
}

} // namespace tarvek
