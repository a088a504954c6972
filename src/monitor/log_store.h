#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lin/lin_frame_record.h"

namespace tarvek {

// The log: the records themselves, in arrival order, in fixed chunks (no copy when it grows,
// no slack of a doubling vector); a row's texts are made only when asked for.
//
// The time base is the first record's own time stamp, kept in counter ticks: times are
// differences of integer ticks turned into double seconds, so they keep their milliseconds
// after any uptime, and a record that waited in the queue never shows a negative time.
class LogStore {
  public:
    // `frequency`: counter ticks per second of the records' time stamps.
    explicit LogStore(std::int64_t frequency);

    void append(const LinFrameRecord& record);
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const LinFrameRecord& record(std::size_t row) const;

    // Seconds of a time stamp relative to the time base (0 while the log is empty).
    double seconds_of(std::int64_t time_stamp) const;
    double seconds(std::size_t row) const { return seconds_of(record(row).time_stamp); }
    std::optional<std::int64_t> time_base() const { return base_; }
    std::int64_t frequency() const { return frequency_; }

    std::string cell_text(std::size_t row, int column) const;

    // Empties the log and forgets the time base.
    void clear();

    // Bytes held for the records (chunks and their index), for the benchmark.
    std::size_t memory_bytes() const;

    static constexpr std::size_t chunk_records = 4096;

  private:
    std::int64_t frequency_;
    std::optional<std::int64_t> base_;
    std::vector<std::unique_ptr<LinFrameRecord[]>> chunks_;
    std::size_t size_ = 0;
};

} // namespace tarvek
