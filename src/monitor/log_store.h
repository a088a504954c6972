#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lin/lin_frame_record.h"
#include "lin/trace_entry.h"

namespace tarvek {

// The log: the entries of the receive path, in arrival order: the records themselves and,
// in a byte beside each, its kind (a bus sleep is a row of its own) and its marks; in fixed chunks
// (no copy when it grows, no slack of a doubling vector); a row's texts are made only when asked
// for.
//
// The store is bounded: when it holds `capacity` records, the oldest chunk is dropped as a
// whole, so a day of traffic costs at most the capacity. Every record keeps its number in
// arrival order (`number`), which does not change when older records are dropped.
//
// The time base is the first record's own time stamp, kept in counter ticks: times are
// differences of integer ticks turned into double seconds, so they keep their milliseconds
// after any uptime, and a record that waited in the queue never shows a negative time.
// Beside each record the store keeps the ticks since the previous record of the same frame
// identifier, computed once when it arrives. Bus sleeps and wake-ups have no identifier and
// no such time. A frame's timing is not kept: the log shows what the record holds.
class LogStore {
  public:
    static constexpr std::size_t chunk_records = 4096;
    // The smallest capacity: a smaller one is raised to it, as a dropped chunk needs one after.
    static constexpr std::size_t min_capacity = 2 * chunk_records;
    static constexpr std::size_t default_capacity = 5'000'000;
    static constexpr std::int64_t no_delta = -1;

    // `frequency`: counter ticks per second of the records' time stamps. The capacity is
    // rounded up to whole chunks, at least two.
    explicit LogStore(std::int64_t frequency, std::size_t capacity = default_capacity);

    void append(const TraceEntry& entry);
    void append(const LinFrameRecord& record) { append(TraceEntry{record}); }
    // Rows held; row 0 is the oldest held.
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const LinFrameRecord& record(std::size_t row) const;
    bool is_bus_sleep(std::size_t row) const;
    // The row as the receive path handed it on, without the frame's timing.
    TraceEntry entry(std::size_t row) const;
    // Ticks since the previous record of the same identifier on the same port, or no_delta
    // for the first.
    std::int64_t delta_ticks(std::size_t row) const;

    // Number of a held row in arrival order since the last clear (row 0 of a fresh log is 0).
    std::uint64_t number(std::size_t row) const { return dropped_ + row; }
    // The held row of a number, if it is still held.
    std::optional<std::size_t> row_of(std::uint64_t number) const {
        if (number < dropped_ || number >= dropped_ + size_) return std::nullopt;
        return static_cast<std::size_t>(number - dropped_);
    }
    // Records dropped from the front to stay within the capacity; also the number of the
    // oldest held record.
    std::uint64_t dropped() const { return dropped_; }
    // One past the number of the newest record.
    std::uint64_t end_number() const { return dropped_ + size_; }
    std::size_t capacity() const { return capacity_; }
    // Changes the bound; records beyond a smaller one are dropped at the next append.
    void set_capacity(std::size_t capacity);

    // Seconds of a time stamp relative to the time base (0 while the log is empty).
    double seconds_of(std::int64_t time_stamp) const;
    double seconds(std::size_t row) const { return seconds_of(record(row).time_stamp); }
    std::optional<std::int64_t> time_base() const { return base_; }
    std::int64_t frequency() const { return frequency_; }

    // The text of one column of the stored format (see row_texts.h).
    std::string cell_text(std::size_t row, int column) const;

    // Empties the log and forgets the time base, the drop count and the last frames.
    void clear();

    // Bytes held for the records (chunks and their index), for the benchmark.
    std::size_t memory_bytes() const;

  private:
    struct Chunk {
        LinFrameRecord records[chunk_records];
        std::int64_t deltas[chunk_records];
        std::uint8_t marks[chunk_records]; // the mark bits below
    };
    static constexpr std::uint8_t mark_bus_sleep = 1;
    static constexpr std::uint8_t mark_wakes_bus = 2;
    static constexpr std::uint8_t mark_cut = 4;
    // Set beside mark_bus_sleep: the event was a go-to-sleep command, not a quiet bus.
    static constexpr std::uint8_t mark_go_to_sleep = 8;
    std::uint8_t marks(std::size_t row) const;

    std::int64_t frequency_;
    std::size_t capacity_;
    std::optional<std::int64_t> base_;
    std::deque<std::unique_ptr<Chunk>> chunks_;
    std::unique_ptr<Chunk> spare_; // the last dropped chunk, reused for the next one
    std::size_t size_ = 0;
    std::uint64_t dropped_ = 0;
    // By port, then frame identifier: the same identifier on two buses is two frames.
    std::vector<std::array<std::optional<std::int64_t>, 64>> last_stamp_;
};

} // namespace tarvek
