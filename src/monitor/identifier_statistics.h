#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lin/lin_frame_record.h"
#include "lin/trace_entry.h"

namespace tarvek {

// The time between two records of one identifier, in milliseconds: the last, the extremes,
// the mean and the jitter (the standard deviation of the intervals).
struct PeriodFigures {
    std::uint64_t intervals = 0; // none before the second record
    double last_ms = 0.0;
    double min_ms = 0.0;
    double max_ms = 0.0;
    double mean_ms = 0.0;
    double jitter_ms() const;

    void add(double ms);

  private:
    double m2_ = 0.0; // sum of squared deviations from the running mean
};

// What the bus showed of one identifier.
struct IdentifierFigures {
    static constexpr std::size_t state_count = 9; // the record states 0..8

    int id = -1;
    std::uint64_t count = 0;
    std::array<std::uint64_t, state_count> states{};
    std::uint64_t other_states = 0; // a state code beyond the known ones
    std::uint64_t errors = 0;       // records in a fault state (not ok, not swBreak)
    double first_s = 0.0;
    double last_s = 0.0;
    PeriodFigures period;
    // The data of the last record that arrived whole (a checksum model found), the bits
    // that differ from the whole record before it, and when they last differed.
    std::array<std::uint8_t, 8> data{};
    std::uint8_t data_length = 0;
    std::array<std::uint8_t, 8> changed_bits{};
    bool has_data = false;
    double last_change_s = -1.0; // -1: the data never changed
};

// Per-identifier figures and the bus totals, one add() per entry. Times are seconds on
// one scale (the records' own, or a capture's). A bus sleep and a wake-up signal are no
// frames: they count for no identifier and not in the totals.
class IdentifierStatistics {
  public:
    // A cut entry (the end of the input came inside its frame) counts as a frame seen,
    // neither as a fault nor in a state.
    void add(const TraceEntry& entry, double seconds);
    void add(const LinFrameRecord& record, double seconds) { add(TraceEntry{record}, seconds); }
    void clear();

    // The figures of `id`, or null when it was never seen.
    const IdentifierFigures* find(int id) const;
    // The identifiers seen, in the order they first came.
    const std::vector<int>& seen() const { return order_; }

    std::uint64_t total() const { return total_; }
    std::uint64_t errors() const { return errors_; }
    double first_s() const { return first_s_; }
    double last_s() const { return last_s_; }
    double duration_s() const { return total_ ? last_s_ - first_s_ : 0.0; }
    // The share of the bus time the frames took at `baud`, in percent, from the nominal bit
    // count of each record (break 13, delimiter 1, then ten bits a byte). Negative when it
    // cannot be told (fewer than two records, no time between them).
    double bus_load_pct(double baud) const;

  private:
    std::array<IdentifierFigures, 64> ids_{};
    std::vector<int> order_;
    std::uint64_t total_ = 0;
    std::uint64_t errors_ = 0;
    double first_s_ = 0.0;
    double last_s_ = 0.0;
    // Bits of every record but the first: records carry the time of their end, so the
    // first record's bits lie before the span the load is measured over.
    std::uint64_t bits_after_first_ = 0;
};

// Whether an entry is a frame (or a broken header) that the figures count: not a bus sleep,
// not a wake-up signal.
bool counts_as_frame(const TraceEntry& entry);

// The bits a record took on the wire, nominally.
std::uint64_t record_bits(const LinFrameRecord& record);

} // namespace tarvek
