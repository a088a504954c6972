#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/profile.h"
#include "lin/lin_frame_record.h"
#include "lin/port_settings.h"

namespace tarvek {

// Defaults of the profile keys, used when a key is missing or reads as 0.
namespace setting_default {
inline constexpr const char* port = "COM1";
inline constexpr int baudrate = 19200;
inline constexpr int break_bits = 13;
inline constexpr int delimiter_bits = 1;
} // namespace setting_default

// What the main window starts with: the completed port settings record, the identifier
// filter text and the welcome flag.
struct StartupSettings {
    PortSettings port;
    std::string id_filter;
    int welcome_flag = 0; // 1: the About dialog stays away at start-up

    bool show_about() const { return welcome_flag == 0; }
};

// "COM1" .. "COM6" (exact text) give 1 .. 6; any other name gives nothing.
std::optional<std::uint8_t> com_port_number(std::string_view port_name);

// An integer key of the profile section: a missing key, 0, or a negative number (which no
// key can hold sensibly) gives `fallback`, and a missing or 0 value is written back.
int read_int_setting(Profile& profile, const char* key, int fallback);

// Reads every key with its default, applies the COM1..COM6 rule (another name becomes COM1
// at 19200 baud), takes the device the port maps to from the device section, and completes
// the record: open flag 1, 8 data bits, one stop bit, no parity, 200 ms reply time-out.
StartupSettings read_startup_settings(Profile& profile);

// The device a COM port maps to in the device section; empty means the port's default.
std::string port_device(const Profile& profile, std::string_view port_name);

// Keys of Tarvek's own section (tarvek_section): the log's bound in records, and the main
// window's geometry (Qt's own encoding, base64), column widths ("80,120,...") and last view
// ("log" or "table").
inline constexpr const char* key_log_limit = "Log limit";
inline constexpr const char* key_window_geometry = "Window geometry";
inline constexpr const char* key_log_columns = "Log columns";
inline constexpr const char* key_table_columns = "Table columns";
inline constexpr const char* key_last_view = "View";
// The columns each view shows, left to right by heading ("No.,Time,State,Data"; none: all),
// and whether the Time column shows the wall clock ("1") or the time since the first row.
inline constexpr const char* key_log_columns_shown = "Log columns shown";
inline constexpr const char* key_table_columns_shown = "Table columns shown";
inline constexpr const char* key_wall_clock = "Wall clock time";
inline constexpr int default_log_limit = 5'000'000;

// The log limit: a missing key or 0 gives the default, written back so it can be found; a
// negative number gives the default and stays as the user wrote it.
int read_log_limit(Profile& profile);

// What to tell the user of a log limit the log cannot keep (below its smallest capacity,
// to which it is raised); "" for any other.
std::string log_limit_notice(int limit);

// Column widths as the profile keeps them; items that are no positive number read as 0
// (keep the column's own width).
std::string widths_text(const std::vector<int>& widths);
std::vector<int> parse_widths(std::string_view text);

// A device text as the window shows it: the file of a virtual bus inside `cwd` is named
// relative to it, so what the window shows does not depend on where the program's files
// lie; anything else (a tty path) stays as it is.
std::string device_display(const std::string& device, const std::filesystem::path& cwd);

// Every trace record carries the port it was seen on.
void stamp_port(std::span<LinFrameRecord> records, std::uint8_t port_number);

} // namespace tarvek
