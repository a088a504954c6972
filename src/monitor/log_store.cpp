#include "monitor/log_store.h"

#include <cassert>

#include "monitor/row_texts.h"

namespace tarvek {

LogStore::LogStore(std::int64_t frequency) : frequency_(frequency > 0 ? frequency : 1) {}

void LogStore::append(const LinFrameRecord& record) {
    if (size_ == chunks_.size() * chunk_records)
        chunks_.push_back(std::make_unique_for_overwrite<LinFrameRecord[]>(chunk_records));
    chunks_[size_ / chunk_records][size_ % chunk_records] = record;
    if (!base_) base_ = record.time_stamp;
    ++size_;
}

const LinFrameRecord& LogStore::record(std::size_t row) const {
    assert(row < size_);
    return chunks_[row / chunk_records][row % chunk_records];
}

double LogStore::seconds_of(std::int64_t time_stamp) const {
    if (!base_) return 0.0;
    return static_cast<double>(time_stamp - *base_) / static_cast<double>(frequency_);
}

std::string LogStore::cell_text(std::size_t row, int column) const {
    return tarvek::cell_text(record(row), column, row, seconds(row));
}

void LogStore::clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    size_ = 0;
    base_.reset();
}

std::size_t LogStore::memory_bytes() const {
    return chunks_.size() * chunk_records * sizeof(LinFrameRecord) +
           chunks_.capacity() * sizeof(chunks_[0]);
}

} // namespace tarvek
