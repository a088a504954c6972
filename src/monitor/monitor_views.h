#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lin/lin_frame_record.h"
#include "lin/trace_entry.h"
#include "monitor/bus_figures.h"
#include "monitor/id_filter.h"
#include "monitor/identifier_table.h"
#include "monitor/log_store.h"

namespace tarvek {

// What a batch did: rows added to the log, and new identifiers of the table.
struct BatchResult {
    std::size_t log_added = 0;
    std::size_t table_inserted = 0;
};

// The data behind both monitor views: the log (one row per entry, bounded: frames, broken
// headers, wake-ups and bus sleeps), the table (one row per port and protected identifier,
// showing the newest frame of that identifier on that port; a sleep or a wake-up has none) and the
// live figures of the bus. Every entry is kept; the filter only chooses what the views show.
//
// The log view walks "shown positions": without a filter a position is the record's number;
// with one, the positions count the records the filter lets through. Positions never move
// when older records are dropped, so a view that is not updated for a while (paused) can
// catch up by what was added and dropped since.
class MonitorViews {
  public:
    explicit MonitorViews(std::int64_t frequency,
                          std::size_t log_capacity = LogStore::default_capacity);

    // Applies a new filter to everything held (the shown positions start again at 0 when it
    // changes) and to what comes. The table shows the identifiers and the port of the filter.
    void set_filter(const ViewFilter& filter);
    const ViewFilter& filter() const { return filter_; }
    // Held records the filter does not show.
    std::size_t hidden_count() const;

    BatchResult commit(std::span<const TraceEntry> batch);
    BatchResult show(const TraceEntry& entry) { return commit(std::span(&entry, 1)); }
    BatchResult show(const LinFrameRecord& record) { return show(TraceEntry{record}); }

    const LogStore& log() const { return log_; }
    void set_log_capacity(std::size_t capacity) { log_.set_capacity(capacity); }

    std::uint64_t shown_first() const;
    std::uint64_t shown_end() const;
    // The held log row at a shown position; none when it was dropped or is not yet there.
    std::optional<std::size_t> shown_row(std::uint64_t position) const;
    // The filter lets the held log row through.
    bool shows(std::size_t row) const {
        return filter_.accepts(log_.record(row), log_.is_bus_sleep(row));
    }
    // A cell of a log row in the view's columns (view_columns.h).
    std::string log_cell_text(std::size_t row, int column) const;

    // Every identifier seen, in the order first seen.
    std::size_t table_size() const { return table_.size(); }
    const LinFrameRecord& table_record(std::size_t row) const { return rows_[row].record; }
    // The table rows the filter shows, in table order.
    const std::vector<std::size_t>& table_shown() const { return table_shown_; }
    // A cell of a table row in the view's columns.
    std::string table_view_cell_text(std::size_t row, int column) const;
    // The range of table rows that got a newer frame since the last call, if any.
    std::optional<std::pair<std::size_t, std::size_t>> take_table_changes();

    BusFigures& figures() { return figures_; }
    const BusFigures& figures() const { return figures_; }

    // Wall-clock time (microseconds since 1970) of the log's time base, for the time stamps
    // of an export and the wall-clock view: the system clock when the first entry came,
    // unless a capture gave its own, or that it has none, first.
    std::optional<std::int64_t> first_wall_time_us() const { return first_wall_us_; }
    void set_wall_time_base(std::optional<std::int64_t> unix_us);
    // The Time column as the date and time of day, where the wall-clock time is known.
    void set_wall_clock_shown(bool shown) { wall_clock_shown_ = shown; }
    bool wall_clock_shown() const { return wall_clock_shown_; }
    // Microseconds since 1970 of a time stamp on the log's clock, when the time base is on
    // the wall clock.
    std::optional<std::int64_t> wall_time_of(std::int64_t time_stamp) const;

    // Empties the log, the table, the figures and forgets the time base (and a capture's
    // wall-clock time).
    void clear();

  private:
    struct TableRow {
        LinFrameRecord record;
        std::int64_t delta_ticks;
    };
    void rebuild_shown();
    bool table_accepts(const LinFrameRecord& record) const;
    double delta_seconds(std::int64_t ticks) const;

    LogStore log_;
    IdentifierTable table_;
    std::vector<TableRow> rows_; // newest frame of each table row
    std::vector<std::size_t> table_shown_;
    // The range of table rows that got a newer frame since the last take_table_changes().
    std::optional<std::pair<std::size_t, std::size_t>> table_changed_;
    ViewFilter filter_;
    std::deque<std::uint64_t> shown_; // numbers of the shown records while a filter is set
    std::uint64_t shown_dropped_ = 0; // entries of shown_ dropped with their records
    BusFigures figures_;
    std::optional<std::int64_t> first_wall_us_;
    bool wall_given_ = false; // first_wall_us_ came from a capture, not the system clock
    bool wall_clock_shown_ = false;
};

} // namespace tarvek
