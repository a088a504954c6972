#pragma once

#include <cstdint>

#include "lin/lin_frame_record.h"
#include "lin/trace_entry.h"

namespace tarvek {

// Frames, errors and bus load of the last whole second, from the records' own time stamps.
struct BusRates {
    double frames_per_s = 0;
    double errors_per_s = 0;
    double load_pct = 0; // bits on the wire over the bits the baud rate carries in a second
};

// The status bar's live figures, updated once per entry (never in a paint). Frames are
// counted in one-second bins of the clock; a bin is reported once it is complete, and
// figures fall to zero when a second passes without a frame. A bus sleep and a wake-up
// signal are no frames and are not counted.
class BusFigures {
  public:
    explicit BusFigures(std::int64_t frequency);

    // The line the bits are counted against.
    void set_line(std::uint32_t baud_rate, std::uint32_t break_bits, std::uint32_t delimiter_bits);

    // A cut entry (the end of the input came inside its frame) is no error of the bus.
    void add(const TraceEntry& entry);
    void add(const LinFrameRecord& record) { add(TraceEntry{record}); }
    // The figures as of `now` (a counter value of the same clock).
    BusRates rates(std::int64_t now) const;

    std::uint64_t total_frames() const { return total_frames_; }
    std::uint64_t total_errors() const { return total_errors_; }
    void clear();

  private:
    struct Bin {
        std::uint64_t frames = 0;
        std::uint64_t errors = 0;
        std::uint64_t bits = 0;
    };
    BusRates rates_of(const Bin& bin) const;

    std::int64_t frequency_;
    std::uint32_t baud_ = 19200;
    std::uint32_t break_bits_ = 13;
    std::uint32_t delimiter_bits_ = 1;
    bool started_ = false;
    std::int64_t bin_start_ = 0;
    Bin current_;
    Bin previous_; // the whole second before current_, or empty when it had no record
    std::uint64_t total_frames_ = 0;
    std::uint64_t total_errors_ = 0;
};

} // namespace tarvek
