#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "capture/record_writer.h"

namespace tarvek {

// Quotes a field as RFC 4180 asks: in double quotes, with inner quotes doubled, when it holds
// a comma, a quote or a line break; otherwise as it stands.
std::string csv_field(std::string_view text);
// The same appended to `out`.
void append_csv_field(std::string& out, std::string_view text);

// The State texts of the rows that stand for a bus event rather than a frame.
inline constexpr std::string_view csv_bus_sleep_state = "bus sleep";
inline constexpr std::string_view csv_go_to_sleep_state = "go-to-sleep";

// One header line with the log's column names, then one line per record with the texts the
// log shows (without the padding blanks; the time in seconds to the microsecond), lines ended
// by CR LF, UTF-8. A wake-up is a row with its data byte 80 and nothing else; a bus sleep and
// a go-to-sleep event rows with their state text above and no bytes.
class CsvWriter final : public FileRecordWriter {
  public:
    // Takes ownership of an open file.
    explicit CsvWriter(std::FILE* file);
    // With the time to `time_decimals` places instead of six (three: as the log shows it).
    CsvWriter(std::FILE* file, int time_decimals);
    bool write_entry(const TraceEntry& entry, double seconds) override;

  private:
    bool put_line(std::string_view text) { return put(text.data(), text.size()); }
    bool put_row(const LinFrameRecord& record, double seconds, std::string_view state_text,
                 bool frame_columns, bool cut = false);

    std::string line_; // reused for every row
    std::size_t rows_ = 0;
    // Microseconds, where the log rounds to milliseconds: the jitter of a schedule lies well
    // below one.
    int time_decimals_ = 6;
};

} // namespace tarvek
