#include "monitor/identifier_statistics.h"

#include <algorithm>
#include <cmath>

#include "lin/lin_rules.h"

namespace tarvek {

void PeriodFigures::add(double ms) {
    ++intervals;
    last_ms = ms;
    if (intervals == 1) {
        min_ms = max_ms = mean_ms = ms;
        m2_ = 0.0;
        return;
    }
    min_ms = std::min(min_ms, ms);
    max_ms = std::max(max_ms, ms);
    // Welford's running mean and variance: one pass, no list of intervals.
    const double delta = ms - mean_ms;
    mean_ms += delta / static_cast<double>(intervals);
    m2_ += delta * (ms - mean_ms);
}

double PeriodFigures::jitter_ms() const {
    return intervals > 1 ? std::sqrt(std::max(m2_, 0.0) / static_cast<double>(intervals)) : 0.0;
}

bool counts_as_frame(const TraceEntry& entry) {
    return entry.is_record() && !entry.record.is_wakeup();
}

std::uint64_t record_bits(const LinFrameRecord& record) {
    return wire_bits(record);
}

void IdentifierStatistics::add(const TraceEntry& entry, double seconds) {
    const LinFrameRecord& record = entry.record;
    if (!counts_as_frame(entry)) return;
    if (total_ == 0)
        first_s_ = seconds;
    else
        bits_after_first_ += record_bits(record);
    ++total_;
    last_s_ = seconds;
    // A frame cut by a break the line did not flag arrived whole: no fault of the bus.
    const bool ok =
        entry.cut || record.state == FrameState::ok || record.state == FrameState::sw_break;
    if (!ok) ++errors_;
    // No identifier came: a fault in the header.
    if (record.state == FrameState::sync_break) return;

    const int id = record.protected_id() & 0x3F;
    IdentifierFigures& f = ids_[static_cast<std::size_t>(id)];
    if (f.count == 0) {
        f.id = id;
        f.first_s = seconds;
        order_.push_back(id);
    } else if (!entry.cut) {
        f.period.add((seconds - f.last_s) * 1000.0);
    }
    ++f.count;
    // A cut frame is stamped when the input ended, not when the frame did: no period to it.
    if (!entry.cut) f.last_s = seconds;
    // A cut record's state is the end of the input's, not the bus's.
    const std::uint8_t state = code(record.state);
    if (!entry.cut && state < IdentifierFigures::state_count) ++f.states[state];
    if (!entry.cut && state >= IdentifierFigures::state_count) ++f.other_states;
    if (!ok) ++f.errors;

    const std::uint8_t length = record.data_length <= 8 ? record.data_length : 0;
    if (record.checksum_model == ChecksumModel::unknown || length == 0) return;
    std::array<std::uint8_t, 8> data{};
    std::copy_n(record.data, length, data.begin());
    if (f.has_data) {
        for (std::size_t i = 0; i < data.size(); ++i)
            f.changed_bits[i] = static_cast<std::uint8_t>(data[i] ^ f.data[i]);
        // A frame that comes with another length has changed too.
        if (data != f.data || length != f.data_length) f.last_change_s = seconds;
    }
    f.data = data;
    f.data_length = length;
    f.has_data = true;
}

void IdentifierStatistics::clear() {
    *this = IdentifierStatistics();
}

const IdentifierFigures* IdentifierStatistics::find(int id) const {
    if (id < 0 || id > 63 || ids_[static_cast<std::size_t>(id)].count == 0) return nullptr;
    return &ids_[static_cast<std::size_t>(id)];
}

double IdentifierStatistics::bus_load_pct(double baud) const {
    const double span = duration_s();
    if (total_ < 2 || span <= 0.0 || baud <= 0.0) return -1.0;
    return static_cast<double>(bits_after_first_) / (baud * span) * 100.0;
}

} // namespace tarvek
