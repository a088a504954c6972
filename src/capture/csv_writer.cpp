#include "capture/csv_writer.h"

#include <cstdio>

#include "monitor/row_texts.h"

namespace tarvek {

namespace {
// The views pad the time to eight places and end every hex byte with a blank; a CSV field
// carries the value alone.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}
} // namespace

std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

CsvWriter::CsvWriter(std::FILE* file) : FileRecordWriter(file) {
    std::string line;
    for (int c = 0; c < column::count; ++c) {
        if (c) line.push_back(',');
        line += csv_field(column_name(c));
    }
    line += "\r\n";
    put_line(line);
}

CsvWriter::CsvWriter(std::FILE* file, int time_decimals) : CsvWriter(file) {
    time_decimals_ = time_decimals;
}

// `frame_columns` false leaves the state to `state_text` and the columns of a frame's bytes
// empty but for the data, for the rows that are no frame.
bool CsvWriter::put_row(const LinFrameRecord& record, double seconds, std::string_view state_text,
                        bool frame_columns) {
    std::string line;
    for (int c = 0; c < column::count; ++c) {
        if (c) line.push_back(',');
        if (c == column::time && time_decimals_ != 3) {
            char time[64];
            std::snprintf(time, sizeof time, "%.*f", time_decimals_, seconds);
            line += time;
            continue;
        }
        const bool own = c == column::number || c == column::time || c == column::port ||
                         (c == column::data && record.data_length > 0);
        if (frame_columns || own)
            line += csv_field(trimmed(cell_text(record, c, rows_, seconds)));
        else if (c == column::state)
            line += csv_field(state_text);
    }
    line += "\r\n";
    ++rows_;
    return put_line(line);
}

bool CsvWriter::write_entry(const TraceEntry& entry, double seconds) {
    if (entry.kind == TraceEntry::Kind::bus_sleep) {
        // Only port and time belong to the event, whatever else the record holds.
        LinFrameRecord sleep;
        sleep.port = entry.record.port;
        sleep.data_length = 0;
        return put_row(sleep, seconds, csv_bus_sleep_state, false);
    }
    if (entry.kind == TraceEntry::Kind::go_to_sleep) {
        LinFrameRecord event;
        event.port = entry.record.port;
        event.data_length = 0;
        return put_row(event, seconds, csv_go_to_sleep_state, false);
    }
    return put_row(entry.record, seconds, {}, !entry.record.is_wakeup());
}

} // namespace tarvek
