#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "capture/capture_reader.h"

namespace tarvek {

// A capture read in batches for views that take entries as the receive path makes them (a
// bus sleep as its event, see CaptureEntries): each record's time stamp is moved onto a clock of
// `frequency` ticks a second, the first record landing on `base`, so the views show the capture's
// own times from 0.
class CaptureFeed {
  public:
    CaptureFeed(std::unique_ptr<CaptureReader> reader, std::int64_t frequency, std::int64_t base);

    // Appends up to `max` entries to `out`; returns how many (0 once the capture has ended).
    std::size_t read(std::vector<TraceEntry>& out, std::size_t max);
    bool done() const { return done_; }
    // How far the reading has got, 0 to 1 (0 while the size is not known).
    double progress() const;
    std::uint64_t records() const { return records_; }
    // The wall-clock time (microseconds since 1970) of the first record, once it is read,
    // when the capture holds one.
    std::optional<std::int64_t> start_unix_us() const;
    CaptureReader& reader() { return *reader_; }

  private:
    std::unique_ptr<CaptureReader> reader_;
    std::int64_t frequency_;
    std::int64_t base_;
    std::optional<std::int64_t> first_us_;
    CaptureEntries entries_;
    std::uint64_t records_ = 0;
    bool done_ = false;
};

} // namespace tarvek
