#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lin/lin_frame_record.h"
#include "monitor/id_filter.h"
#include "monitor/identifier_table.h"
#include "monitor/log_store.h"

namespace tarvek {

// What a batch will add, known before it is added, so that a view model can announce the
// new rows first.
struct BatchPlan {
    std::size_t log_first = 0;
    std::size_t log_count = 0;
    std::size_t table_first = 0;
    std::size_t table_count = 0;
};

// What a batch did: rows added, and the range of table rows that existed before the batch
// and now show a newer frame.
struct BatchResult {
    std::size_t log_added = 0;
    std::size_t table_inserted = 0;
    std::size_t hidden = 0; // held back by the identifier filter
    std::optional<std::size_t> changed_first;
    std::optional<std::size_t> changed_last;
};

// The data behind both monitor views: the log (one row per record) and the table (one row
// per protected identifier, showing the newest frame of that identifier). A new
// identifier's row shows all of its frame at once, header and checksum included.
class MonitorViews {
  public:
    explicit MonitorViews(std::int64_t frequency);

    // While a filter is set, only frames of its identifiers reach the log and the table;
    // the others are counted.
    void set_filter(const IdFilter& filter) { filter_ = filter; }
    const IdFilter& filter() const { return filter_; }
    std::size_t hidden_count() const { return hidden_; }

    BatchPlan plan(std::span<const LinFrameRecord> batch) const;
    BatchResult commit(std::span<const LinFrameRecord> batch);
    BatchResult show(const LinFrameRecord& record) { return commit(std::span(&record, 1)); }

    const LogStore& log() const { return log_; }
    std::size_t table_size() const { return table_.size(); }
    const LinFrameRecord& table_record(std::size_t row) const { return rows_[row]; }
    std::string table_cell_text(std::size_t row, int column) const;

    // Wall-clock time (microseconds since 1970) when the first log row was made, for the
    // time stamps of an export.
    std::optional<std::int64_t> first_wall_time_us() const { return first_wall_us_; }

    // Empties the log, the table and the identifier table and forgets the time base.
    void clear();

  private:
    LogStore log_;
    IdentifierTable table_;
    std::vector<LinFrameRecord> rows_; // newest frame of each table row
    IdFilter filter_;
    std::size_t hidden_ = 0;
    std::optional<std::int64_t> first_wall_us_;
};

} // namespace tarvek
