/*
 * Turns log records into names, signal texts and statistics through the tables of a description
 * file. The statistics object refers to the tables and also owns the decoder that the texts use,
 * so it is rebuilt whenever the tables change. Arriving entries are counted by take(), while a
 * change of tables or port starts the figures afresh and recounts the rows the log still holds.
 * The public text methods decode a record, then pass the result to the private overloads.
 */
#include "monitor/monitor_decoding.h"

#include <cstdio>

#include "cluster/signal_value.h"
#include "diag/frame_text.h"

namespace tarvek {

MonitorDecoding::MonitorDecoding(std::optional<std::uint8_t> port)
    : tables_(std::make_unique<RuntimeTables>()),
      statistics_(std::make_unique<BusStatistics>(*tables_)), port_(port) {}

void MonitorDecoding::set_tables(std::unique_ptr<RuntimeTables> tables, std::string path,
                                 const LogStore& log) {
    // The figures hold the old tables by reference: they go first.
    statistics_.reset();
    // This has to come before the move of `tables` below, which leaves it null. The path is also
    // what has_file() tests, so closing a file must empty it.
    path_ = tables ? std::move(path) : std::string();
    tables_ = tables ? std::move(tables) : std::make_unique<RuntimeTables>();
    statistics_ = std::make_unique<BusStatistics>(*tables_);
    count_again(log);
}

void MonitorDecoding::set_port(std::optional<std::uint8_t> port, const LogStore& log) {
    if (port == port_) return;
    port_ = port;
    // Without this the rows recounted below would be added on top of their earlier counts.
    statistics_->clear();
    count_again(log);
}

// Expects empty statistics. Rows the log has already dropped no longer contribute, so the figures
// can shrink after a recount.
void MonitorDecoding::count_again(const LogStore& log) {
    for (std::size_t row = 0; row < log.size(); ++row)
        if (counts(log.entry(row))) statistics_->add(log.entry(row), log.seconds(row));
}

void MonitorDecoding::take(std::span<const TraceEntry> batch, const LogStore& log) {
    if (batch.empty()) return;
    // The first entry gives the base even if its port is not counted here, because the log takes
    // its base from the first entry of any port.
    const std::int64_t base = log.time_base().value_or(batch.front().record.time_stamp);
    for (const TraceEntry& entry : batch)
        if (counts(entry)) statistics_->add(entry, log_seconds(log, base, entry.record.time_stamp));
}

std::string MonitorDecoding::frame_text(const LinFrameRecord& record) const {
    if (!has_file()) return {};
    // The scratch frame is overwritten by each call, even though the method is const, so calls on
    // one object must not overlap between threads.
    statistics_->decoder().decode(record, scratch_);
    return frame_text(scratch_);
}

std::string MonitorDecoding::frame_text(const DecodedFrame& decoded) const {
    if (decoded.id < 0) return {};
    if (decoded.frame >= 0) {
        std::string name = tables_->frames[static_cast<std::size_t>(decoded.frame)].name;
        // A frame "Slot" that carries "Door" reads "Slot (Door)".
        if (decoded.carried >= 0)
            name += " (" + tables_->frames[static_cast<std::size_t>(decoded.carried)].name + ")";
        return name;
    }
    // The identifiers LIN reserves for diagnostics get these names only when the file has no frame
    // for them, as a frame found above returns first.
    if (decoded.id == 0x3C) return "MasterReq";
    if (decoded.id == 0x3D) return "SlaveResp";
    return "(not in file)";
}

std::string MonitorDecoding::summary_text(const LinFrameRecord& record) const {
    if (!has_file()) return {};
    statistics_->decoder().decode(record, scratch_);
    return summary_text(scratch_);
}

std::string MonitorDecoding::summary_text(const DecodedFrame& decoded) const {
    if (decoded.diagnostic) return diag::describe_diag_frame(decoded.diag);
    std::string text;
    for (const DecodedSignal& s : decoded.signals) {
        if (!text.empty()) text += ", ";
        text += tables_->signals[static_cast<std::size_t>(s.signal)].name;
        text += '=';
        text += s.missing ? std::string("missing") : reading_with_unit(s.reading);
    }
    return text;
}

std::vector<SignalLine> MonitorDecoding::lines(const DecodedFrame& decoded) const {
    std::vector<SignalLine> out;
    out.reserve(decoded.signals.size());
    for (const DecodedSignal& s : decoded.signals) {
        SignalLine& line = out.emplace_back();
        line.name = tables_->signals[static_cast<std::size_t>(s.signal)].name;
        // There is no reading to show, so unit, raw and kind stay empty.
        if (s.missing) {
            line.value = "missing";
            continue;
        }
        line.value = reading_text(s.reading);
        if (s.reading.unit) line.unit = *s.reading.unit;
        line.raw = raw_text(s.reading);
        line.kind = std::string(kind_text(s.reading.kind));
    }
    return out;
}

RowDecoding MonitorDecoding::describe(const LinFrameRecord& record) const {
    RowDecoding row;
    if (!has_file()) return row;
    // One decode into a local frame serves all three parts, and the shared scratch frame stays
    // untouched.
    DecodedFrame decoded;
    statistics_->decoder().decode(record, decoded);
    row.frame = frame_text(decoded);
    row.summary = summary_text(decoded);
    row.lines = lines(decoded);
    return row;
}

double log_seconds(const LogStore& log, std::int64_t base, std::int64_t stamp) {
    // The log's own base wins once it has one. The difference is taken in whole ticks before the
    // conversion, so large stamps lose no precision: base 1000, stamp 3500 and 1000 ticks per
    // second give 2.5.
    if (const auto known = log.time_base()) base = *known;
    return static_cast<double>(stamp - base) / static_cast<double>(log.frequency());
}

std::string reading_with_unit(const SignalReading& reading) {
    return display_text(reading);
}

std::string raw_text(const SignalReading& reading) {
    if (!reading.is_array) return std::to_string(reading.raw);
    std::string text;
    // Room for two hex digits and the terminating null; a byte of 10 is written as "0a".
    char buf[4];
    for (unsigned i = 0; i < reading.byte_count(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", reading.byte(i));
        if (i) text += ' ';
        text += buf;
    }
    return text;
}

} // namespace tarvek
