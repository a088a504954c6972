#include "monitor/wall_clock.h"

#include <cstdio>
#include <ctime>

namespace tarvek {

namespace {
constexpr std::int64_t us_per_second = 1'000'000;

// Rounds half away from zero, so a time and its mirror before the base round alike.
std::int64_t rounded_us(std::int64_t ticks, std::int64_t frequency) {
    const bool negative = ticks < 0;
    // Whole seconds apart from the rest: no product overflows for a long capture.
    const std::int64_t magnitude = negative ? -ticks : ticks;
    const std::int64_t seconds = magnitude / frequency;
    const std::int64_t rest = magnitude % frequency;
    const std::int64_t us =
        seconds * us_per_second + (rest * us_per_second + frequency / 2) / frequency;
    return negative ? -us : us;
}
} // namespace

std::int64_t wall_time_us(std::int64_t base_unix_us, std::int64_t ticks, std::int64_t frequency) {
    if (frequency <= 0) return base_unix_us;
    return base_unix_us + rounded_us(ticks, frequency);
}

std::string wall_clock_text(std::int64_t unix_us, TimeZone zone) {
    // Floor division: one microsecond before 1970 is 23:59:59.999999 of the day before.
    std::int64_t seconds = unix_us / us_per_second;
    std::int64_t micro = unix_us % us_per_second;
    if (micro < 0) {
        micro += us_per_second;
        --seconds;
    }
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    const bool ok = zone == TimeZone::utc ? gmtime_r(&time, &parts) != nullptr
                                          : localtime_r(&time, &parts) != nullptr;
    if (!ok) return {};
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    if (n == 0) return {};
    std::snprintf(text + n, sizeof text - n, ".%06lld", static_cast<long long>(micro));
    return text;
}

} // namespace tarvek
