/*
 * Feeds incoming trace entries to the log, the identifier table and the bus figures, and answers
 * what the two views show of them. Entries come in through commit, which also extends the filtered
 * lists, so a filter change is the one time everything held is tested again. With a filter, shown_
 * holds record numbers rather than log rows, because rows shift when the log drops its oldest
 * records and numbers do not. rows_ runs parallel to table_, whose places index it, so both must
 * grow and be cleared together.
 */
#include "monitor/monitor_views.h"

#include <algorithm>
#include <chrono>

#include "monitor/identifier_statistics.h"
#include "monitor/view_columns.h"
#include "monitor/wall_clock.h"

namespace tarvek {

MonitorViews::MonitorViews(std::int64_t frequency, std::size_t log_capacity)
    : log_(frequency, log_capacity), figures_(frequency) {}

void MonitorViews::set_filter(const ViewFilter& filter) {
    // An equal filter must leave early: a rebuild would restart the shown positions at 0 under a
    // view that still remembers its old ones.
    if (filter == filter_) return;
    filter_ = filter;
    rebuild_shown();
}

void MonitorViews::rebuild_shown() {
    shown_.clear();
    shown_dropped_ = 0;
    // Without a filter shown_ stays empty, since positions are then the log's own numbers.
    if (filter_.active()) {
        for (std::size_t row = 0; row < log_.size(); ++row)
            if (shows(row)) shown_.push_back(log_.number(row));
    }
    // Filled with or without a filter, because the table view has no unfiltered path of its own.
    table_shown_.clear();
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (table_accepts(rows_[row].record)) table_shown_.push_back(row);
}

// The table shows the identifiers and the port of the filter, whatever the frame's state.
bool MonitorViews::table_accepts(const LinFrameRecord& record) const {
    // Port 0 in the filter stands for every port.
    return filter_.ids.accepts(record) && (filter_.port == 0 || record.port == filter_.port);
}

std::size_t MonitorViews::hidden_count() const {
    return filter_.active() ? log_.size() - shown_.size() : 0;
}

BatchResult MonitorViews::commit(std::span<const TraceEntry> batch) {
    BatchResult result;
    const bool filtering = filter_.active();
    for (const TraceEntry& entry : batch) {
        const LinFrameRecord& record = entry.record;
        // The system clock is read for the first entry alone. wall_given_ is tested too, so that a
        // capture which declared it has no wall time does not get the current one.
        if (!first_wall_us_ && !wall_given_) {
            using namespace std::chrono;
            first_wall_us_ =
                duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
        }
        figures_.add(entry);
        log_.append(entry);
        ++result.log_added;
        // Taken after the append, which may have dropped records at the front and moved the rows.
        const std::size_t row = log_.size() - 1;
        if (filtering) {
            // Shown entries go with the records a full log dropped.
            while (!shown_.empty() && shown_.front() < log_.dropped()) {
                shown_.pop_front();
                ++shown_dropped_;
            }
            if (filter_.accepts(record, !entry.is_record())) shown_.push_back(log_.number(row));
        }
        if (!counts_as_frame(entry)) continue; // a sleep or a wake-up has no table row
        const IdentifierTable::Place place = table_.place(record.protected_id(), record.port);
        const TableRow newest{record, log_.delta_ticks(row)};
        if (place.inserted) {
            rows_.push_back(newest);
            // New rows go to the end of the table, so table_shown_ stays in table order without
            // sorting.
            if (table_accepts(record)) table_shown_.push_back(place.row);
            ++result.table_inserted;
            continue;
        }
        rows_[place.row] = newest;
        // Both ends are inclusive and the range only widens: updates of rows 5, 2 and 9 give 2 to
        // 9, with untouched rows in between.
        if (!table_changed_)
            table_changed_ = std::pair{place.row, place.row};
        else
            table_changed_ = std::pair{std::min(table_changed_->first, place.row),
                                       std::max(table_changed_->second, place.row)};
    }
    return result;
}

std::uint64_t MonitorViews::shown_first() const {
    return filter_.active() ? shown_dropped_ : log_.dropped();
}

// One past the last position. With 2 entries dropped and 3 in shown_, the valid positions are 2, 3
// and 4.
std::uint64_t MonitorViews::shown_end() const {
    return filter_.active() ? shown_dropped_ + shown_.size() : log_.end_number();
}

std::optional<std::size_t> MonitorViews::shown_row(std::uint64_t position) const {
    if (position < shown_first() || position >= shown_end()) return std::nullopt;
    // With shown_dropped_ at 2 and shown_ at 9, 12, position 3 is index 1 and so number 12; if the
    // log has dropped 8 records, that is row 4.
    const std::uint64_t number =
        filter_.active() ? shown_[static_cast<std::size_t>(position - shown_dropped_)] : position;
    // shown_ is trimmed only in commit, so it can still name a record the log no longer holds; the
    // unsigned subtraction below would wrap for it.
    if (number < log_.dropped()) return std::nullopt;
    return static_cast<std::size_t>(number - log_.dropped());
}

double MonitorViews::delta_seconds(std::int64_t ticks) const {
    // The marker for no delta must not be divided as if it were a tick count.
    if (ticks == LogStore::no_delta) return -1.0;
    return static_cast<double>(ticks) / static_cast<double>(log_.frequency());
}

namespace {
// The one column that shows the wall clock when asked to.
int time_column() {
    static const int column = view_column_index("Time");
    return column;
}
} // namespace

void MonitorViews::set_wall_time_base(std::optional<std::int64_t> unix_us) {
    // An empty value counts as given too. clear() forgets both fields, so the base has to be set
    // after it.
    first_wall_us_ = unix_us;
    wall_given_ = true;
}

std::optional<std::int64_t> MonitorViews::wall_time_of(std::int64_t time_stamp) const {
    if (!first_wall_us_ || !log_.time_base()) return std::nullopt;
    return wall_time_us(*first_wall_us_, time_stamp - *log_.time_base(), log_.frequency());
}

std::string MonitorViews::log_cell_text(std::size_t row, int column) const {
    const LinFrameRecord& record = log_.record(row);
    const std::optional<std::int64_t> wall = wall_clock_shown_ && column == time_column()
                                                 ? wall_time_of(record.time_stamp)
                                                 : std::nullopt;
    return view_cell_text({record, log_.number(row), log_.seconds(row),
                           delta_seconds(log_.delta_ticks(row)), log_.is_bus_sleep(row),
                           log_.entry(row).kind == TraceEntry::Kind::go_to_sleep, wall,
                           log_.entry(row).cut},
                          column);
}

std::string MonitorViews::table_view_cell_text(std::size_t row, int column) const {
    const TableRow& entry = rows_[row];
    const std::optional<std::int64_t> wall = wall_clock_shown_ && column == time_column()
                                                 ? wall_time_of(entry.record.time_stamp)
                                                 : std::nullopt;
    // The seconds come from the stamp, not from a log row, since the log may have dropped the
    // frame this row still keeps. The two flags are false because sleeps and wake-ups never reach
    // the table.
    return view_cell_text({entry.record, row, log_.seconds_of(entry.record.time_stamp),
                           delta_seconds(entry.delta_ticks), false, false, wall},
                          column);
}

std::optional<std::pair<std::size_t, std::size_t>> MonitorViews::take_table_changes() {
    // Reading also resets the range, so a caller that ignores the result loses those updates.
    return std::exchange(table_changed_, std::nullopt);
}

// The filter and the wall-clock display choice survive, as they are settings of the view and not
// data.
void MonitorViews::clear() {
    log_.clear();
    table_.clear();
    rows_.clear();
    table_shown_.clear();
    table_changed_.reset();
    shown_.clear();
    shown_dropped_ = 0;
    figures_.clear();
    first_wall_us_.reset();
    wall_given_ = false;
}

} // namespace tarvek
