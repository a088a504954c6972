#include "capture/csv_writer.h"

#include <cstdio>

#include "lin/lin_rules.h"
#include "lin/number_text.h"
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

void append_csv_field(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out.push_back('"');
    for (char c : text) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

std::string csv_field(std::string_view text) {
    std::string field;
    append_csv_field(field, text);
    return field;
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
// empty but for the data, for the rows that are no frame. The cells are the log's texts
// (row_texts.h) without their padding, written straight into one reused line.
bool CsvWriter::put_row(const LinFrameRecord& record, double seconds, std::string_view state_text,
                        bool frame_columns, bool cut) {
    static_assert(column::count == 8, "a row writes the log's eight columns");
    std::string& line = line_;
    line.clear();
    append_unsigned(line, rows_);
    line.push_back(',');
    append_fixed(line, seconds, time_decimals_);
    line.push_back(',');
    append_csv_field(line, trimmed(port_text(record.port)));
    line.push_back(',');
    append_csv_field(line, frame_columns ? trimmed(tarvek::state_text(record.state)) : state_text);
    line.push_back(',');
    if (frame_columns) append_csv_field(line, trimmed(checksum_model_text(record.checksum_model)));
    line.push_back(',');
    // A wake-up is the byte 0x80 on a quiet line: no break, sync or identifier.
    if (frame_columns && !record.is_wakeup()) append_hex_list(line, std::span(record.header, 3));
    line.push_back(',');
    // A record still without a length (255) holds no data bytes yet.
    if ((frame_columns || record.data_length > 0) && record.has_checksum_slot())
        append_hex_list(line, std::span(record.data, record.data_length));
    line.push_back(',');
    // No slave answered, a break cut the frame short or the input ended in it: no checksum
    // byte came.
    const bool checksum_came =
        !cut && record.state != FrameState::no_answer && record.state != FrameState::sync_break;
    if (frame_columns && record.has_checksum_slot() && !record.is_wakeup() && checksum_came)
        append_hex_list(line, std::span(&record.data[record.data_length], 1));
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
    return put_row(entry.record, seconds, {}, !entry.record.is_wakeup(), entry.cut);
}

} // namespace tarvek
