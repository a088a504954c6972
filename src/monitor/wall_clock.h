#pragma once

#include <cstdint>
#include <string>

namespace tarvek {

// Which clock face a wall-clock time is read on: the machine's own time zone, or UTC (for
// files and for tests that must not depend on where they run).
enum class TimeZone { local, utc };

// Microseconds since 1970 of a moment `ticks` counter ticks (at `frequency` a second) after
// `base_unix_us`, rounded to the nearest microsecond; `ticks` may be negative.
std::int64_t wall_time_us(std::int64_t base_unix_us, std::int64_t ticks, std::int64_t frequency);

// "2027-01-03 16:54:52.123456": the date and time of day of microseconds since 1970 (before
// 1970 too). Empty when the time lies outside what the calendar functions can show.
std::string wall_clock_text(std::int64_t unix_us, TimeZone zone = TimeZone::local);

} // namespace tarvek
