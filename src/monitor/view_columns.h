#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lin/lin_frame_record.h"

namespace tarvek {

// What a view's cell is made from: the record and what the store knows about it.
struct RowContext {
    const LinFrameRecord& record;
    std::uint64_t number;     // the row's number (log: arrival order, table: its row)
    double seconds;           // time relative to the log's time base
    double delta_seconds;     // since the previous frame of the same identifier, < 0 for none
    bool bus_sleep = false;   // the row is a bus event (quiet bus, go-to-sleep), not a frame
    bool go_to_sleep = false; // the event is a capture's go-to-sleep command
    // Microseconds since 1970 of the row, when the Time column shows the wall clock.
    std::optional<std::int64_t> wall_us{};
    bool cut = false; // the input ended inside the frame: what came, and no checksum
};

// One column of the log and table views. The views are driven by this table alone, so a
// column is added with one line here; the stored formats (CSV, pcapng) do not follow it.
struct ViewColumn {
    std::string_view name;
    int width_chars; // the widest text it usually holds, for the initial width
    std::string (*text)(const RowContext& row);
    bool for_events = false; // a bus sleep row shows it too; its frame columns stay empty
};

std::span<const ViewColumn> view_columns();
// The text of one column of a row; "" for a column that does not exist.
std::string view_cell_text(const RowContext& row, int column);
// Index of a column by its name, -1 when there is none.
int view_column_index(std::string_view name);

// "%11.6f": seconds with microseconds, right-aligned like the stored "%8.3f".
std::string micro_time_text(double seconds);
// "0x10": the frame identifier (protected identifier without parity) in hex.
std::string frame_id_text(const LinFrameRecord& record);

// Rows as tab-separated text for the clipboard: the header line, then one line per row,
// each cell without its padding blanks, lines ended by "\n".
std::string rows_as_tsv(std::span<const std::vector<std::string>> rows);
// The same under the given headings (a view with columns beyond the view columns).
std::string rows_as_tsv(const std::vector<std::string>& headings,
                        std::span<const std::vector<std::string>> rows);
std::string view_header_tsv();

} // namespace tarvek
