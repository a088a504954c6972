#include "plot/series_collector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lin/lin_rules.h"
#include "monitor/identifier_statistics.h"

namespace tarvek::plot {

SeriesCollector::SeriesCollector(const RuntimeTables* tables, double baud, std::string prefix)
    : tables_(tables), baud_(baud > 0 ? baud : 19200), prefix_(std::move(prefix)) {
    if (tables_) decoder_.emplace(*tables_);
}

bool SeriesCollector::add_signal(const std::string& name, std::string& error) {
    if (!tables_) {
        error = "no description file: '" + name + "' cannot be decoded";
        return false;
    }
    const int index = tables_->find_signal(name);
    if (index < 0) {
        error = "no signal '" + name + "' in the description file";
        return false;
    }
    const RtSignal& s = tables_->signals[static_cast<std::size_t>(index)];
    const RtEncoding* enc = encoding_of(*tables_, s);
    if (s.is_array && !(enc && enc->bcd)) {
        error = "signal '" + name + "' is a byte array: no number to plot";
        return false;
    }
    Series series;
    series.name = prefix_ + name;
    if (enc) {
        for (const RtLogicalValue& l : enc->logical)
            series.texts[l.value] = l.text;
        // Logical values alone make a step lane; with a physical range they are the range's
        // special values, and the lane plots the physical number.
        series.step = enc->physical.empty() && !enc->logical.empty();
        if (!enc->physical.empty()) series.unit = enc->physical.front().unit;
        // A physical value is a whole number of steps of its range's factor from its offset.
        for (const RtPhysicalRange& range : enc->physical)
            series.decimals =
                std::max({series.decimals, decimals_of(range.scale), decimals_of(range.offset)});
        // A logical value inside a range plots as the range's number, its text beside it.
        for (const RtLogicalValue& l : enc->logical) {
            if (l.value < 0) continue;
            const SignalReading r = read_signal_value(s, enc, static_cast<std::uint64_t>(l.value));
            if (r.kind == ValueKind::physical) series.notes[r.value] = l.text;
        }
    }
    sources_.push_back({Source::Kind::signal, index, -1, -1, series_.size()});
    series_.push_back(std::move(series));
    return true;
}

bool SeriesCollector::add_byte(int id, int byte, std::string& error) {
    if (id < 0 || id > 63 || byte < 0 || byte > 7) {
        error = "identifier 0..63 and data byte 0..7";
        return false;
    }
    Series series;
    char name[24];
    std::snprintf(name, sizeof name, "0x%02x[%d]", id, byte);
    series.name = prefix_ + name;
    sources_.push_back({Source::Kind::byte, -1, id, byte, series_.size()});
    series_.push_back(std::move(series));
    return true;
}

void SeriesCollector::add_bus_figures() {
    if (figures_) return;
    figures_ = true;
    load_series_ = series_.size();
    // Rates over a second (or the part of one a capture ends with), to a tenth.
    series_.push_back({"bus load", "%", false, {}, {}, {}, {}, 1});
    series_.push_back({"frames/s", "", false, {}, {}, {}, {}, 1});
    series_.push_back({"errors/s", "", false, {}, {}, {}, {}, 1});
}

void SeriesCollector::close_bin(double seconds) {
    // A bin's sample stands at the middle of the time it covers, so the figures line up with
    // the signals; its counts are per second of that time.
    const double t = bin_start_ + seconds / 2;
    series_[load_series_].add(t, static_cast<double>(bin_bits_) / (baud_ * seconds) * 100.0);
    series_[load_series_ + 1].add(t, static_cast<double>(bin_frames_) / seconds);
    series_[load_series_ + 2].add(t, static_cast<double>(bin_errors_) / seconds);
    bin_bits_ = bin_frames_ = bin_errors_ = 0;
}

void SeriesCollector::take(const LinFrameRecord& record, double seconds) {
    if (figures_) {
        if (!bin_open_) {
            bin_start_ = std::floor(seconds);
            bin_open_ = true;
        }
        while (seconds >= bin_start_ + 1.0) {
            close_bin(1.0);
            bin_start_ += 1.0;
        }
        bin_last_ = seconds;
        bin_bits_ += record_bits(record);
        ++bin_frames_;
        if (record.state != FrameState::ok && record.state != FrameState::sw_break) ++bin_errors_;
    }
    if (sources_.empty() || record.state == FrameState::sync_break || record.is_wakeup()) return;
    const int id = record.protected_id() & 0x3F;
    const std::size_t length = record.data_length <= 8 ? record.data_length : 0;
    bool decoded = false;
    for (const Source& src : sources_) {
        Series& series = series_[src.series];
        if (src.kind == Source::Kind::byte) {
            if (src.id == id && static_cast<std::size_t>(src.byte) < length)
                series.add(seconds, record.data[src.byte]);
            continue;
        }
        if (!decoded) {
            decoder_->decode(record, decoded_);
            decoded = true;
        }
        for (const DecodedSignal& d : decoded_.signals) {
            if (d.signal != src.signal || d.missing) continue;
            if (!carries_values(record)) break;
            const SignalReading& r = d.reading;
            if (series.step)
                series.add(seconds, static_cast<double>(r.raw));
            else if (r.has_value)
                series.add(seconds, r.value);
            else if (r.kind == ValueKind::raw && series.unit.empty())
                series.add(seconds, static_cast<double>(r.raw));
            break;
        }
    }
}

// The second under way when the capture ends covers only part of a bin: it shows as a rate
// over the time it covers, or not at all when that is too short to mean anything.
void SeriesCollector::finish() {
    if (figures_ && bin_open_) {
        const double covered = bin_last_ - bin_start_;
        if (covered >= 0.5) close_bin(covered);
        bin_bits_ = bin_frames_ = bin_errors_ = 0;
        bin_open_ = false;
    }
}

} // namespace tarvek::plot
