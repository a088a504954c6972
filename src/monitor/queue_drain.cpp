#include "monitor/queue_drain.h"

namespace tarvek {

std::size_t drain_queue(RecordQueue& queue, MonitorViews& views, std::vector<TraceEntry>& buffer,
                        const BatchTap& tap, DrainLimits limits) {
    std::size_t taken = 0;
    for (std::size_t n = 0; n < limits.max_batches; ++n) {
        buffer.clear();
        if (queue.pop_batch(buffer, limits.batch) == 0) break;
        taken += buffer.size();
        if (tap) tap(buffer);
        views.commit(buffer);
        if (buffer.size() < limits.batch) break;
    }
    return taken;
}

} // namespace tarvek
