/*
 * Checks how a record's tick stamp becomes a date and time of day. The first tests take the two
 * steps by themselves: ticks are scaled and rounded to microseconds on top of a base, and
 * microseconds since 1970 are turned into text in UTC or local time. The fixture tests then run
 * both through MonitorViews, where the first row shown is tied to a wall time and later rows
 * follow by their distance from it. That wall time is a capture's start, the system clock, or
 * unknown, and the base has to be set before the first row is shown.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "lin/lin_rules.h"
#include "monitor/monitor_views.h"
#include "monitor/view_columns.h"
#include "monitor/wall_clock.h"

namespace tarvek {
namespace {

// Both double as a tick frequency and as a factor from seconds: ns for clocks counting
// nanoseconds, us for microseconds.
constexpr std::int64_t ns = 1'000'000'000;
constexpr std::int64_t us = 1'000'000;

TEST(WallClock, TextOfMicrosecondsSince1970) {
    const struct {
        std::int64_t unix_us;
        const char* text;
    } cases[] = {
        {0, "1970-01-01 00:00:00.000000"},
        {-1, "1969-12-31 23:59:59.999999"},
        {-us, "1969-12-31 23:59:59.000000"},
        {-us - 1, "1969-12-31 23:59:58.999999"},
        {1798995292 * us + 123456, "2027-01-03 16:54:52.123456"},
        // The last microsecond of a day, of a year, and the leap day after them.
        {1799020799 * us + 999999, "2027-01-03 23:59:59.999999"},
        {1799020799 * us + 999999 + 1, "2027-01-04 00:00:00.000000"},
        {1798761599 * us + 999999 + 1, "2027-01-01 00:00:00.000000"},
        {(1835395199 + 1) * us, "2028-02-29 00:00:00.000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wall_clock_text(c.unix_us, TimeZone::utc), c.text) << c.unix_us;
}

// Halves round away from zero: 1499 ns gives 1 us and 1500 ns gives 2. For the last case,
// multiplying all the ticks by a million before dividing would need about 8.6e21, far beyond 64
// bits. Its 999,999,999 ns also round up to a full second.
TEST(WallClock, TicksRoundToTheNearestMicrosecond) {
    const std::int64_t base = 1798995292 * us;
    const struct {
        std::int64_t ticks;
        std::int64_t frequency;
        std::int64_t after_base_us;
    } cases[] = {
        {0, ns, 0},
        {1499, ns, 1},
        {1500, ns, 2},
        {-1499, ns, -1},
        {-1500, ns, -2}, // before the base rounds as its mirror after it
        {1, 3, 333333},
        {2, 3, 666667},
        {7, us, 7},
        // A hundred days of nanoseconds: no product on the way overflows.
        {100 * 86400 * ns + 999'999'999, ns, 100 * 86400 * us + 1'000'000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wall_time_us(base, c.ticks, c.frequency) - base, c.after_base_us)
            << c.ticks << " at " << c.frequency;
}

TEST(WallClock, ARoundingThatCarriesPastMidnightShowsTheNextDay) {
    // Rounding has to come before the split into date and time; otherwise 600 ns more would carry
    // out of the microseconds without moving the date.
    const std::int64_t last_us_of_day = 1799020799 * us + 999999;
    // 0.6 us after the last microsecond of the day: midnight of the next day.
    EXPECT_EQ(wall_clock_text(wall_time_us(last_us_of_day, 600, ns), TimeZone::utc),
              "2027-01-04 00:00:00.000000");
    EXPECT_EQ(wall_clock_text(wall_time_us(last_us_of_day, 400, ns), TimeZone::utc),
              "2027-01-03 23:59:59.999999");
}

// The local face follows the machine's zone.
TEST(WallClock, LocalTimeFollowsTheTimeZone) {
    const char* old = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TZ", "EST5", 1);
    ::tzset();
    // EST5 is five hours behind UTC with no summer time, so the epoch falls at 19:00 the evening
    // before. The text is taken first and compared only once the old zone is back, as TZ belongs
    // to the whole process.
    const std::string text = wall_clock_text(0, TimeZone::local);
    if (saved)
        ::setenv("TZ", saved->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    EXPECT_EQ(text, "1969-12-31 19:00:00.000000");
}

// Port and identifier are fixed, so every frame lands in the same table row and only the stamp
// tells them apart.
LinFrameRecord frame_at(std::int64_t stamp) {
    LinFrameRecord r;
    r.port = 1;
    r.header[1] = 0x55;
    r.header[2] = protected_id(0x10);
    r.data_length = 1;
    r.data[1] = classic_checksum(std::span(r.data, 1));
    r.checksum_model = ChecksumModel::classic;
    r.time_stamp = stamp;
    return r;
}

class WallClockViews : public ::testing::Test {
  protected:
    std::string time_cell(std::size_t row) const {
        return views.log_cell_text(row, view_column_index("Time"));
    }
    MonitorViews views{ns};
};

TEST_F(WallClockViews, ACapturesStartPutsEachRowOnTheWallClock) {
    // The start belongs to the first row shown, not to tick 0: stamp 5 s maps to it exactly, and
    // 2,500,000 ns later is start + 2500 us.
    const std::int64_t start = 1798995292 * us + 123456; // 2027-01-03 16:54:52.123456 UTC
    views.set_wall_time_base(start);
    views.show(frame_at(5 * ns));
    views.show(frame_at(5 * ns + 2'500'000)); // 2.5 ms later
    views.set_wall_clock_shown(true);
    EXPECT_EQ(views.first_wall_time_us(), start); // the capture's, not the system clock's
    EXPECT_EQ(views.wall_time_of(5 * ns + 2'500'000), start + 2500);
    EXPECT_EQ(time_cell(1), wall_clock_text(start + 2500));
    // The table's Time cell is on the same clock.
    EXPECT_EQ(views.table_view_cell_text(0, view_column_index("Time")),
              wall_clock_text(start + 2500));

    views.set_wall_clock_shown(false);
    // Back to seconds since the first row: 5.0025 - 5 = 0.0025.
    EXPECT_EQ(time_cell(1), "   0.002500");
}

TEST_F(WallClockViews, WithoutAKnownStartTheTimesStayRelative) {
    // Setting nullopt is not the same as setting nothing: it marks the start as unknown, so the
    // first row does not take the system clock.
    views.set_wall_time_base(std::nullopt); // a capture with relative times only
    views.show(frame_at(ns));
    views.show(frame_at(2 * ns));
    views.set_wall_clock_shown(true);
    EXPECT_FALSE(views.first_wall_time_us());
    EXPECT_EQ(time_cell(1), "   1.000000");
}

TEST_F(WallClockViews, ALiveLogStartsOnTheSystemClockAndAClearForgetsACapturesStart) {
    using namespace std::chrono;
    const auto now_us = [] {
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    };
    // Clock readings on both sides of the first show bracket the start, which must be fixed by
    // that call and not when it is asked for later.
    const std::int64_t before = now_us();
    views.show(frame_at(ns));
    const std::int64_t after = now_us();
    ASSERT_TRUE(views.first_wall_time_us());
    EXPECT_GE(*views.first_wall_time_us(), before);
    EXPECT_LE(*views.first_wall_time_us(), after);

    views.clear();
    // Set after the clear, since a clear also forgets the base. The second clear below drops this
    // nullopt in the same way, and the next first row is live again.
    views.set_wall_time_base(std::nullopt);
    views.show(frame_at(ns));
    EXPECT_FALSE(views.first_wall_time_us());
    // A new log after the capture is live again.
    views.clear();
    views.show(frame_at(ns));
    EXPECT_TRUE(views.first_wall_time_us());
}

} // namespace
} // namespace tarvek
