#include "monitor/monitor_views.h"

#include <algorithm>
#include <bitset>
#include <chrono>

#include "monitor/row_texts.h"

namespace tarvek {

MonitorViews::MonitorViews(std::int64_t frequency) : log_(frequency) {}

BatchPlan MonitorViews::plan(std::span<const LinFrameRecord> batch) const {
    BatchPlan plan;
    plan.log_first = log_.size();
    plan.table_first = table_.size();
    std::bitset<256> fresh;
    for (const LinFrameRecord& record : batch) {
        if (!filter_.accepts(record)) continue;
        ++plan.log_count;
        const std::uint8_t pid = record.protected_id();
        if (table_.find(pid) < 0 && !fresh.test(pid)) {
            fresh.set(pid);
            ++plan.table_count;
        }
    }
    return plan;
}

BatchResult MonitorViews::commit(std::span<const LinFrameRecord> batch) {
    BatchResult result;
    const std::size_t old_rows = table_.size();
    for (const LinFrameRecord& record : batch) {
        if (!filter_.accepts(record)) {
            ++result.hidden;
            continue;
        }
        if (log_.empty()) {
            using namespace std::chrono;
            first_wall_us_ =
                duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
        }
        log_.append(record);
        ++result.log_added;
        const IdentifierTable::Place place = table_.place(record.protected_id());
        if (place.inserted) {
            rows_.push_back(record);
            ++result.table_inserted;
            continue;
        }
        rows_[place.row] = record;
        if (place.row < old_rows) {
            result.changed_first = std::min(result.changed_first.value_or(place.row), place.row);
            result.changed_last = std::max(result.changed_last.value_or(place.row), place.row);
        }
    }
    hidden_ += result.hidden;
    return result;
}

std::string MonitorViews::table_cell_text(std::size_t row, int column) const {
    const LinFrameRecord& record = rows_[row];
    return cell_text(record, column, row, log_.seconds_of(record.time_stamp));
}

void MonitorViews::clear() {
    log_.clear();
    table_.clear();
    rows_.clear();
    hidden_ = 0;
    first_wall_us_.reset();
}

} // namespace tarvek
