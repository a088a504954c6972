#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cluster/frame_decoder.h"
#include "cluster/runtime_tables.h"
#include "lin/lin_frame_record.h"
#include "monitor/bus_statistics.h"
#include "monitor/log_store.h"

namespace tarvek {

// One signal of a decoded frame as the detail pane shows it.
struct SignalLine {
    std::string name;
    std::string value; // the display text without the unit; "missing" beyond the bytes received
    std::string unit;
    std::string raw; // the integer, or a byte array's bytes in hex
    std::string kind;
};

// A record read through the loaded description file, for the row the user selected.
struct RowDecoding {
    std::string frame;   // as frame_text() says it
    std::string summary; // as summary_text() says it
    std::vector<SignalLine> lines;
};

// The description file the monitor reads the bus through, and the figures it keeps per
// identifier and per signal. Without a file the tables are empty: the identifier figures
// still fill, the texts of a frame stay empty. Each entry is counted once as it arrives;
// the texts decode one record when a view asks for it (the rows on screen, the selected one).
class MonitorDecoding {
  public:
    // `port`: counts only that port's entries (see set_port).
    explicit MonitorDecoding(std::optional<std::uint8_t> port = std::nullopt);

    // Takes the tables of a newly read file (null: the file is closed) and counts again
    // every record `log` holds, so the figures cover what the views show.
    void set_tables(std::unique_ptr<RuntimeTables> tables, std::string path, const LogStore& log);
    bool has_file() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    const RuntimeTables& tables() const { return *tables_; }

    // Counts a batch on the log's time scale: while the log is still empty its base will be
    // the batch's first record, so the times here and in the log's rows agree.
    void take(std::span<const TraceEntry> batch, const LogStore& log);
    void clear() { statistics_->clear(); }
    // Counts only the entries of one port from now on (none: every entry, as with one bus),
    // and counts again what `log` holds of it.
    void set_port(std::optional<std::uint8_t> port, const LogStore& log);
    std::optional<std::uint8_t> port() const { return port_; }
    const BusStatistics& statistics() const { return *statistics_; }

    // The frame's name; "" without a file or for a record without an identifier; the
    // diagnostic frames by their standard names; "(not in file)" for an unknown identifier.
    std::string frame_text(const LinFrameRecord& record) const;
    // One line: the diagnostic frame in words, or the signals as "name=value unit, ...".
    std::string summary_text(const LinFrameRecord& record) const;
    RowDecoding describe(const LinFrameRecord& record) const;

  private:
    bool counts(const TraceEntry& entry) const { return !port_ || entry.record.port == *port_; }
    void count_again(const LogStore& log);
    std::string frame_text(const DecodedFrame& decoded) const;
    std::string summary_text(const DecodedFrame& decoded) const;
    std::vector<SignalLine> lines(const DecodedFrame& decoded) const;

    std::unique_ptr<RuntimeTables> tables_;
    std::unique_ptr<BusStatistics> statistics_;
    std::string path_;
    std::optional<std::uint8_t> port_;
    mutable DecodedFrame scratch_; // reused so a repaint allocates no signal list
};

// Seconds of a time stamp on the log's scale, whose base is `base` while the log is empty.
double log_seconds(const LogStore& log, std::int64_t base, std::int64_t stamp);

// The value a reading shows, with its unit: "-0.6 A", "On", "77 (raw)".
std::string reading_with_unit(const SignalReading& reading);
// The raw value: "250", or a byte array's bytes "41 42".
std::string raw_text(const SignalReading& reading);

} // namespace tarvek
