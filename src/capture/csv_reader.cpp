#include "capture/csv_reader.h"

#include "capture/capture_text.h"
#include "capture/csv_writer.h"
#include "monitor/row_texts.h"

namespace tarvek {

namespace {
// A row of the log is well under a hundred bytes; anything near this is no CSV of ours.
constexpr std::size_t line_limit = 64 * 1024;
constexpr const char* cut_line = "the line has no line end: the file ends inside it";
} // namespace

bool split_csv_line(std::string_view line, std::vector<std::string>& fields) {
    fields.clear();
    std::string field;
    std::size_t i = 0;
    for (;;) {
        field.clear();
        if (i < line.size() && line[i] == '"') {
            ++i;
            for (;;) {
                if (i >= line.size()) return false;
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.push_back(line[i++]);
            }
            // Text after a closing quote up to the comma belongs to the field.
            while (i < line.size() && line[i] != ',')
                field.push_back(line[i++]);
        } else {
            while (i < line.size() && line[i] != ',')
                field.push_back(line[i++]);
        }
        fields.push_back(field);
        if (i >= line.size()) return true;
        ++i; // the comma
    }
}

CsvReader::CsvReader(std::unique_ptr<CaptureInput> input) : CaptureReader(std::move(input)) {
    place_.fill(-1);
}

bool CsvReader::read_header() {
    std::string_view line;
    if (!next_text_line(line, line_limit)) {
        if (error().empty()) fail("the file is empty: no CSV header line");
        return false;
    }
    if (!input_->line_ended()) return fail_line(cut_line);
    if (line.substr(0, 3) == "\xef\xbb\xbf") line.remove_prefix(3);
    if (!split_csv_line(line, fields_)) return fail_line("unclosed quote in the header line");
    for (int c = 0; c < column::count; ++c)
        for (std::size_t f = 0; f < fields_.size(); ++f)
            if (place_[static_cast<std::size_t>(c)] < 0 && trim(fields_[f]) == column_name(c))
                place_[static_cast<std::size_t>(c)] = static_cast<int>(f);
    for (int needed : {column::time, column::header, column::data})
        if (place_[static_cast<std::size_t>(needed)] < 0)
            return fail_line("no \"" + std::string(column_name(needed)) +
                             "\" column: not a Tarvek CSV capture");
    have_header_ = true;
    return true;
}

bool CsvReader::read(CaptureRecord& out) {
    if (!have_header_ && !read_header()) return false;
    std::string_view line;
    if (!next_text_line(line, line_limit)) return false;
    if (!input_->line_ended()) return fail_line(cut_line);
    if (!split_csv_line(line, fields_)) return fail_line("unclosed quote");
    // A row short of a column that holds the frame's bytes is no record, not an empty one.
    for (int needed : {column::header, column::data, column::checksum}) {
        const int at = place_[static_cast<std::size_t>(needed)];
        if (at >= 0 && static_cast<std::size_t>(at) >= fields_.size())
            return fail_line("no \"" + std::string(column_name(needed)) + "\" column in the row");
    }
    const auto field = [&](int c) -> std::string_view {
        const int at = place_[static_cast<std::size_t>(c)];
        return at >= 0 && static_cast<std::size_t>(at) < fields_.size()
                   ? std::string_view(fields_[static_cast<std::size_t>(at)])
                   : std::string_view{};
    };
    out = CaptureRecord{};
    LinFrameRecord& r = out.record;
    const auto time = microseconds_from_text(field(column::time));
    if (!time) return fail_line("bad time '" + std::string(field(column::time)) + "'");
    out.time_us = *time;
    r.port = port_from_text(field(column::port));
    // The rows of bus events: no frame, only time and port.
    const std::string_view state_field = trim(field(column::state));
    if (state_field == csv_bus_sleep_state || state_field == csv_go_to_sleep_state) {
        r = bus_sleep_record(r.port);
        out.event = state_field == csv_bus_sleep_state ? CaptureEvent::bus_sleep
                                                       : CaptureEvent::go_to_sleep;
        return true;
    }
    const auto state = state_from_text(field(column::state));
    if (!state) return fail_line("unknown state '" + std::string(field(column::state)) + "'");
    r.state = *state;
    r.checksum_model = model_from_text(field(column::checksum_model));
    std::size_t count = 0;
    if (!parse_hex_bytes(field(column::header), r.header, LinFrameRecord::header_capacity, count))
        return fail_line("bad header bytes '" + std::string(field(column::header)) + "'");
    if (!parse_hex_bytes(field(column::data), r.data, 8, count))
        return fail_line("bad data bytes '" + std::string(field(column::data)) +
                         "' (at most 8 hex bytes)");
    r.data_length = static_cast<std::uint8_t>(count);
    std::uint8_t checksum[1] = {0};
    if (!parse_hex_bytes(field(column::checksum), checksum, 1, count))
        return fail_line("bad checksum '" + std::string(field(column::checksum)) + "'");
    r.data[r.data_length] = checksum[0];
    out.event = event_of(r);
    return true;
}

} // namespace tarvek
