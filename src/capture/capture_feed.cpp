/*
 * Turns the records of a capture reader into trace entries, in batches, and moves their times onto
 * another tick clock. The first record read fixes the zero that later times and the wall-clock
 * start are measured from, so start_unix_us() has a value only after a successful read.
 */
#include "capture/capture_feed.h"

namespace tarvek {

CaptureFeed::CaptureFeed(std::unique_ptr<CaptureReader> reader, std::int64_t frequency,
                         std::int64_t base)
    : reader_(std::move(reader)), frequency_(frequency), base_(base) {}

std::size_t CaptureFeed::read(std::vector<TraceEntry>& out, std::size_t max) {
    std::size_t n = 0;
    CaptureRecord capture;
    while (n < max && !done_) {
        if (!reader_->next(capture)) {
            done_ = true;
            break;
        }
        if (!first_us_) first_us_ = capture.time_us;
        // With 10,000,000 ticks a second, 2,500,000 us gives 20,000,000 + 5,000,000 ticks above
        // base_.
        const std::int64_t us = capture.time_us - *first_us_;
        // Whole seconds and the rest apart, so no product overflows for a long capture.
        capture.record.time_stamp =
            base_ + us / 1'000'000 * frequency_ + us % 1'000'000 * frequency_ / 1'000'000;
        out.push_back(entries_(capture));
        ++n;
        ++records_;
    }
    return n;
}

std::optional<std::int64_t> CaptureFeed::start_unix_us() const {
    const auto origin = reader_->origin_unix_us();
    if (!origin || !first_us_) return std::nullopt;
    return *origin + *first_us_;
}

double CaptureFeed::progress() const {
    if (done_) return 1.0;
    const std::uint64_t size = reader_->size();
    return size ? static_cast<double>(reader_->offset()) / static_cast<double>(size) : 0.0;
}

} // namespace tarvek
