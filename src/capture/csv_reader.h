#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_reader.h"

namespace tarvek {

// Tarvek's CSV: a header line with the log's column names, then one row per record. The
// columns are found by their names, so a file with columns added or moved still reads;
// "Time", "Header" and "Data" must be there. Times are seconds from the first record, to
// any number of places. A row short of its Header, Data or Checksum field, and a last line
// without its line end (a file cut short), are faults of their line.
class CsvReader final : public CaptureReader {
  public:
    explicit CsvReader(std::unique_ptr<CaptureInput> input);

  protected:
    bool read(CaptureRecord& out) override;

  private:
    bool read_header();

    bool have_header_ = false;
    // Place of each known column in a row, or -1.
    std::array<int, 8> place_{};
    std::vector<std::string> fields_;
};

// Splits one CSV line into fields as RFC 4180 quotes them; false for an unclosed quote.
bool split_csv_line(std::string_view line, std::vector<std::string>& fields);

} // namespace tarvek
