#include "monitor/view_columns.h"

#include <cstdio>
#include <iterator>

#include "lin/lin_rules.h"
#include "monitor/row_texts.h"
#include "monitor/wall_clock.h"

namespace tarvek {

namespace {
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string delta_text(const RowContext& row) {
    if (row.delta_seconds < 0) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", row.delta_seconds);
    return text;
}

// The wall clock where the row has one (a time past the calendar reads as seconds).
std::string time_cell_text(const RowContext& row) {
    if (row.wall_us)
        if (std::string text = wall_clock_text(*row.wall_us); !text.empty()) return text;
    return micro_time_text(row.seconds);
}

// The views show these in this order; each column is one line.
const ViewColumn columns[] = {
    {"No.", 8, [](const RowContext& r) { return std::to_string(r.number); }, true},
    {"Time", 12, time_cell_text, true},
    {"Delta", 10, delta_text},
    {"Port", 7, [](const RowContext& r) { return std::string(port_text(r.record.port)); }, true},
    {"State", 18,
     [](const RowContext& r) {
         return std::string(r.go_to_sleep ? go_to_sleep_text
                            : r.bus_sleep ? bus_sleep_text
                                          : state_text(r.record.state));
     },
     true},
    {"Checksum model", 15,
     [](const RowContext& r) { return std::string(checksum_model_text(r.record.checksum_model)); }},
    {"ID", 5, [](const RowContext& r) { return frame_id_text(r.record); }},
    {"Header", 10, [](const RowContext& r) { return header_text(r.record); }},
    {"Data", 25, [](const RowContext& r) { return data_text(r.record); }},
    {"Checksum", 9, [](const RowContext& r) { return checksum_text(r.record, r.cut); }},
};
} // namespace

std::span<const ViewColumn> view_columns() {
    return columns;
}

std::string view_cell_text(const RowContext& row, int column) {
    if (column < 0 || static_cast<std::size_t>(column) >= std::size(columns)) return {};
    if (row.bus_sleep && !columns[column].for_events) return {};
    return columns[column].text(row);
}

int view_column_index(std::string_view name) {
    for (std::size_t i = 0; i < std::size(columns); ++i)
        if (columns[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string micro_time_text(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%11.6f", seconds);
    return text;
}

std::string frame_id_text(const LinFrameRecord& record) {
    if (record.is_wakeup()) return {}; // a wake-up is data 80 and nothing else
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", record.protected_id() & 0x3F);
    return text;
}

std::string view_header_tsv() {
    std::string line;
    for (std::size_t c = 0; c < std::size(columns); ++c) {
        if (c) line.push_back('\t');
        line += columns[c].name;
    }
    return line + "\n";
}

std::string rows_as_tsv(std::span<const std::vector<std::string>> rows) {
    std::vector<std::string> headings;
    for (const ViewColumn& column : columns)
        headings.emplace_back(column.name);
    return rows_as_tsv(headings, rows);
}

std::string rows_as_tsv(const std::vector<std::string>& headings,
                        std::span<const std::vector<std::string>> rows) {
    std::string text;
    for (std::size_t c = 0; c < headings.size(); ++c) {
        if (c) text.push_back('\t');
        text += headings[c];
    }
    text.push_back('\n');
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c) text.push_back('\t');
            text += trimmed(row[c]);
        }
        text.push_back('\n');
    }
    return text;
}

} // namespace tarvek
