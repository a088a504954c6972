/*
 * Stores log entries in a queue of fixed-size chunks and hands them back by row. append() drops
 * old chunks if the store is full, opens a new one if the last has no room, then writes the
 * record, its mark bits and its time delta into the same slot of three parallel arrays. The read
 * methods find that slot again by dividing the row by the chunk size. Dropping whole chunks from
 * the front shifts the rows, while row plus drop count stays constant.
 */
#include "monitor/log_store.h"

#include <algorithm>
#include <cassert>

#include "monitor/identifier_statistics.h"
#include "monitor/row_texts.h"

namespace tarvek {

namespace {
std::size_t whole_chunks(std::size_t capacity) {
    // Rounds up: 10000 records need 3 chunks, so 12288. A capacity of 0 gives 0 chunks and is
    // raised to the minimum.
    const std::size_t chunks = (capacity + LogStore::chunk_records - 1) / LogStore::chunk_records;
    return std::max(chunks * LogStore::chunk_records, LogStore::min_capacity);
}
} // namespace

LogStore::LogStore(std::int64_t frequency, std::size_t capacity)
    : frequency_(frequency > 0 ? frequency : 1), capacity_(whole_chunks(capacity)) {}

void LogStore::set_capacity(std::size_t capacity) {
    capacity_ = whole_chunks(capacity);
}

void LogStore::append(const TraceEntry& entry) {
    const LinFrameRecord& record = entry.record;
    // Every chunk but the last is full, so dropping the first removes whole rows from 0.
    while (size_ >= capacity_) {
        // After the capacity was lowered this loop may run several times; only the last chunk
        // removed stays as the spare, the others are freed.
        spare_ = std::move(chunks_.front());
        chunks_.pop_front();
        size_ -= chunk_records;
        dropped_ += chunk_records;
    }
    // True when there is no chunk yet or the last one is full. Moving the spare out leaves it
    // null, so the chunk after that is allocated anew.
    if (size_ == chunks_.size() * chunk_records) {
        chunks_.push_back(spare_ ? std::move(spare_) : std::make_unique_for_overwrite<Chunk>());
    }
    Chunk& chunk = *chunks_[size_ / chunk_records];
    const std::size_t at = size_ % chunk_records;
    chunk.records[at] = record;
    chunk.marks[at] = static_cast<std::uint8_t>(
        (entry.is_record() ? 0 : mark_bus_sleep) | (entry.wakes_bus ? mark_wakes_bus : 0) |
        (entry.cut ? mark_cut : 0) |
        (entry.kind == TraceEntry::Kind::go_to_sleep ? mark_go_to_sleep : 0));
    if (counts_as_frame(entry)) {
        if (record.port >= last_stamp_.size()) last_stamp_.resize(record.port + 1u);
        // The mask strips the two parity bits of the protected identifier, which keeps the index
        // within the 64 entries.
        std::optional<std::int64_t>& last = last_stamp_[record.port][record.protected_id() & 0x3F];
        // The last stamp outlives dropped chunks, so a delta may reach back to a record no longer
        // held.
        chunk.deltas[at] = last ? record.time_stamp - *last : no_delta;
        last = record.time_stamp;
    } else {
        chunk.deltas[at] = no_delta;
    }
    // Set by the first entry of whatever kind, and kept when that entry is dropped, so the times
    // of held rows do not shift.
    if (!base_) base_ = record.time_stamp;
    ++size_;
}

const LinFrameRecord& LogStore::record(std::size_t row) const {
    assert(row < size_);
    return chunks_[row / chunk_records]->records[row % chunk_records];
}

std::uint8_t LogStore::marks(std::size_t row) const {
    assert(row < size_);
    return chunks_[row / chunk_records]->marks[row % chunk_records];
}

bool LogStore::is_bus_sleep(std::size_t row) const {
    return (marks(row) & mark_bus_sleep) != 0;
}

TraceEntry LogStore::entry(std::size_t row) const {
    TraceEntry entry;
    entry.record = record(row);
    const std::uint8_t m = marks(row);
    // A go-to-sleep row carries both bits, so its own bit has to be tested first.
    entry.kind = (m & mark_go_to_sleep) ? TraceEntry::Kind::go_to_sleep
                 : (m & mark_bus_sleep) ? TraceEntry::Kind::bus_sleep
                                        : TraceEntry::Kind::record;
    entry.wakes_bus = (m & mark_wakes_bus) != 0;
    entry.cut = (m & mark_cut) != 0;
    return entry;
}

std::int64_t LogStore::delta_ticks(std::size_t row) const {
    assert(row < size_);
    return chunks_[row / chunk_records]->deltas[row % chunk_records];
}

double LogStore::seconds_of(std::int64_t time_stamp) const {
    if (!base_) return 0.0;
    return static_cast<double>(time_stamp - *base_) / static_cast<double>(frequency_);
}

std::string LogStore::cell_text(std::size_t row, int column) const {
    if (is_bus_sleep(row) && column >= column::state)
        return column != column::state           ? std::string()
               : (marks(row) & mark_go_to_sleep) ? std::string(go_to_sleep_text)
                                                 : std::string(bus_sleep_text);
    // The qualified name is needed, as the member of the same name hides the free function.
    return tarvek::cell_text(record(row), column, static_cast<std::size_t>(number(row)),
                             seconds(row), (marks(row) & mark_cut) != 0);
}

void LogStore::clear() {
    chunks_.clear();
    spare_.reset();
    size_ = 0;
    dropped_ = 0;
    base_.reset();
    last_stamp_.clear();
}

std::size_t LogStore::memory_bytes() const {
    return (chunks_.size() + (spare_ ? 1 : 0)) * sizeof(Chunk) +
           chunks_.size() * sizeof(chunks_[0]);
}

} // namespace tarvek
