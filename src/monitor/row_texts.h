#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lin/lin_frame_record.h"

namespace tarvek {

// The columns of the log and of the table, in the order the views show them.
namespace column {
inline constexpr int number = 0;
inline constexpr int time = 1;
inline constexpr int port = 2;
inline constexpr int state = 3;
inline constexpr int checksum_model = 4;
inline constexpr int header = 5;
inline constexpr int data = 6;
inline constexpr int checksum = 7;
inline constexpr int count = 8;
} // namespace column

// The state a bus sleep row shows: the bus went quiet, no frame came.
inline constexpr std::string_view bus_sleep_text = "bus sleep";
inline constexpr std::string_view go_to_sleep_text = "go-to-sleep";

// What the detail pane adds to a frame it decodes although its checksum did not match.
inline constexpr std::string_view checksum_error_note =
    "checksum error: the values may not be what was sent";

// The heading of a column; the CSV export uses the same names.
std::string_view column_name(int column);

// Seconds as the views show them: "%8.3f".
std::string time_text(double seconds);
// Each byte as two lower-case hex digits followed by a blank ("00 55 c1 ").
std::string hex_bytes_text(std::span<const std::uint8_t> bytes);

// Break, sync and protected identifier: the three header bytes the views show.
std::string header_text(const LinFrameRecord& record);
std::string data_text(const LinFrameRecord& record);
// Empty where no checksum byte came: no answer, a broken header, a frame the input ended in
// (`cut`).
std::string checksum_text(const LinFrameRecord& record, bool cut = false);

// The text of one cell: `row_number` goes into column 0, `seconds` (the time relative to
// the log's time base) into column 1, the rest comes from the record.
std::string cell_text(const LinFrameRecord& record, int column, std::size_t row_number,
                      double seconds, bool cut = false);

} // namespace tarvek
