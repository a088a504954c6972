#include "lin/record_queue.h"

#include <algorithm>
#include <cassert>

namespace tarvek {

RecordQueue::RecordQueue(std::size_t capacity) : capacity_(capacity) {
    assert(capacity > 0);
}

bool RecordQueue::push(const TraceEntry& entry) {
    std::lock_guard lock(mutex_);
    if (records_.size() >= capacity_) {
        ++lost_;
        return false;
    }
    records_.push_back(entry);
    return true;
}

bool RecordQueue::push(const LinFrameRecord& record) {
    TraceEntry entry;
    entry.record = record;
    return push(entry);
}

bool RecordQueue::pop(TraceEntry& out) {
    std::lock_guard lock(mutex_);
    if (records_.empty()) return false;
    out = records_.front();
    records_.pop_front();
    return true;
}

std::size_t RecordQueue::pop_batch(std::vector<TraceEntry>& out, std::size_t max) {
    std::lock_guard lock(mutex_);
    const std::size_t n = std::min(max, records_.size());
    out.insert(out.end(), records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(n));
    records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

std::size_t RecordQueue::size() const {
    std::lock_guard lock(mutex_);
    return records_.size();
}

std::uint64_t RecordQueue::lost() const {
    std::lock_guard lock(mutex_);
    return lost_;
}

void RecordQueue::reset_lost() {
    std::lock_guard lock(mutex_);
    lost_ = 0;
}

void RecordQueue::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

} // namespace tarvek
