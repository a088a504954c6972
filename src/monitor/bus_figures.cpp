/*
 * Sorts trace entries into one-second bins and turns a bin into frames, errors and bus load. add()
 * rolls the bins by the records' time stamps. rates() changes nothing: it compares the caller's
 * time with the start of the newest bin to pick one of the two kept bins, or zeros.
 */
#include "monitor/bus_figures.h"

#include "lin/lin_rules.h"
#include "monitor/identifier_statistics.h"

namespace tarvek {

BusFigures::BusFigures(std::int64_t frequency) : frequency_(frequency > 0 ? frequency : 1) {}

void BusFigures::set_line(std::uint32_t baud_rate, std::uint32_t break_bits,
                          std::uint32_t delimiter_bits) {
    baud_ = baud_rate ? baud_rate : 19200;
    break_bits_ = break_bits;
    delimiter_bits_ = delimiter_bits;
}

void BusFigures::add(const TraceEntry& entry) {
    if (!counts_as_frame(entry)) return;
    const LinFrameRecord& record = entry.record;
    const std::int64_t t = record.time_stamp;
    if (!started_) {
        started_ = true;
        bin_start_ = t;
    } else if (t >= bin_start_ + frequency_) {
        const std::int64_t seconds = (t - bin_start_) / frequency_;
        // The bin just before the new one is whole; one further back means a quiet second.
        previous_ = seconds == 1 ? current_ : Bin{};
        current_ = {};
        // Whole seconds are added, so the bins stay on the first record's grid: with a frequency
        // of 1000 and a start of 200, a record at 2700 moves the start to 2200.
        bin_start_ += seconds * frequency_;
    }
    ++current_.frames;
    ++total_frames_;
    if (record.state != FrameState::ok && !entry.cut) {
        ++current_.errors;
        ++total_errors_;
    }
    current_.bits += wire_bits(record, break_bits_, delimiter_bits_);
}

BusRates BusFigures::rates_of(const Bin& bin) const {
    BusRates r;
    r.frames_per_s = static_cast<double>(bin.frames);
    r.errors_per_s = static_cast<double>(bin.errors);
    r.load_pct = 100.0 * static_cast<double>(bin.bits) / baud_;
    return r;
}

BusRates BusFigures::rates(std::int64_t now) const {
    if (!started_) return {};
    if (now < bin_start_ + frequency_) return rates_of(previous_);
    // No later record has rolled the bins yet, but this second is over, so current_ is the whole
    // one.
    if (now < bin_start_ + 2 * frequency_) return rates_of(current_);
    return {};
}

void BusFigures::clear() {
    started_ = false;
    current_ = {};
    previous_ = {};
    total_frames_ = 0;
    total_errors_ = 0;
}

} // namespace tarvek
