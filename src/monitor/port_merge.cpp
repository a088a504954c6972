/*
 * Merges several queues into one stream by time stamp. take_queued moves entries into a waiting
 * list per source, oldest picks the next one and give hands it out, with held_ counting what waits
 * over all sources. Here a port is an index into sources_, not a port number.
 */
#include "monitor/port_merge.h"

#include <algorithm>

namespace tarvek {

namespace {
constexpr std::size_t npos = static_cast<std::size_t>(-1);
constexpr std::size_t take_batch = 4096;
} // namespace

PortMerge::PortMerge(std::vector<RecordQueue*> queues, std::int64_t window_ticks, std::size_t limit)
    : window_(window_ticks), limit_(std::max<std::size_t>(limit, 1)) {
    for (RecordQueue* queue : queues)
        sources_.push_back({queue, {}, never});
}

void PortMerge::take_queued() {
    for (Source& source : sources_) {
        while (held_ < limit_) {
            batch_.clear();
            // The limit is shared by all sources, so the request shrinks to the room left and
            // held_ never passes it.
            const std::size_t n =
                source.queue->pop_batch(batch_, std::min(take_batch, limit_ - held_));
            if (n == 0) break;
            for (const TraceEntry& entry : batch_) {
                source.latest = std::max(source.latest, entry.record.time_stamp);
                source.waiting.push_back(entry);
            }
            held_ += n;
        }
    }
}

std::size_t PortMerge::oldest() const {
    std::size_t best = npos;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        if (sources_[i].waiting.empty()) continue;
        // The strict comparison leaves equal stamps to the source listed first.
        if (best == npos || sources_[i].waiting.front().record.time_stamp <
                                sources_[best].waiting.front().record.time_stamp)
            best = i;
    }
    return best;
}

std::int64_t PortMerge::others_latest(std::size_t port) const {
    std::int64_t least = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < sources_.size(); ++i)
        if (i != port) least = std::min(least, sources_[i].latest);
    return least;
}

std::size_t PortMerge::pop_ready(std::vector<TraceEntry>& out, std::int64_t now, std::size_t max) {
    take_queued();
    std::size_t given = 0;
    while (given < max) {
        const std::size_t port = oldest();
        if (port == npos) break;
        const std::int64_t stamp = sources_[port].waiting.front().record.time_stamp;
        // Full: the oldest goes whatever the others may still bring.
        const bool ready =
            held_ >= limit_ || stamp <= others_latest(port) || stamp <= now - window_;
        // Stops at the oldest entry even if later ones might qualify, since they must not overtake
        // it. With a stamp of 100, another port at 90 and a window of 50, it waits until now
        // reaches 150 or that port reaches 100.
        if (!ready) break;
        give(port, out);
        ++given;
    }
    return given;
}

void PortMerge::give(std::size_t port, std::vector<TraceEntry>& out) {
    out.push_back(sources_[port].waiting.front());
    sources_[port].waiting.pop_front();
    --held_;
}

std::size_t PortMerge::pop_all(std::vector<TraceEntry>& out, std::size_t max) {
    take_queued();
    std::size_t given = 0;
    // oldest() runs again after the refill below, so entries just taken in are considered before
    // the loop ends.
    for (std::size_t port = oldest(); given < max && port != npos; port = oldest()) {
        give(port, out);
        ++given;
        // Stopped queues are final, but may hold more than the limit: refill as it empties.
        if (held_ <= limit_ / 2) take_queued();
    }
    return given;
}

std::int64_t reorder_window_ticks(std::uint32_t longest_timeout_ms, std::int64_t frequency) {
    // A time-out of 200 ms gives 0.25 s, which is 2,500,000 ticks at 10 MHz; from 950 ms on the
    // cap of one second holds. The 0.5 added below rounds to the nearest tick.
    const double seconds = std::min(1.0, (longest_timeout_ms + 50) / 1000.0);
    return static_cast<std::int64_t>(seconds * static_cast<double>(frequency) + 0.5);
}

} // namespace tarvek
