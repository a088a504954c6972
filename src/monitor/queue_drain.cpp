#include "monitor/queue_drain.h"

namespace tarvek {

std::size_t drain_queue(RecordQueue& queue, MonitorViews& views, std::vector<TraceEntry>& buffer,
                        const BatchTap& tap, DrainLimits limits) {
    return drain_batches([&queue](std::vector<TraceEntry>& out,
                                  std::size_t count) { return queue.pop_batch(out, count); },
                         views, buffer, tap, limits);
}

std::size_t drain_batches(const EntryPop& pop, MonitorViews& views, std::vector<TraceEntry>& buffer,
                          const BatchTap& tap, DrainLimits limits) {
    std::size_t taken = 0;
    for (std::size_t n = 0; n < limits.max_batches; ++n) {
        buffer.clear();
        if (pop(buffer, limits.batch) == 0) break;
        taken += buffer.size();
        if (tap) tap(buffer);
        views.commit(buffer);
        if (buffer.size() < limits.batch) break;
    }
    return taken;
}

} // namespace tarvek
