#pragma once

#include <cstdint>
#include <string>

#include "monitor/bus_figures.h"

namespace tarvek {

// "1000 frames/s, 2 errors/s, bus load 61.9 %"
std::string rates_text(const BusRates& rates);
// The figures while there is no bus to measure (no port open, a capture looked at offline).
inline constexpr const char* no_bus_rates_text = "-";
// "12345 held, 0 dropped, 0 lost": records in the log, dropped from a full log, and refused
// by a full receive queue.
std::string store_text(std::uint64_t held, std::uint64_t dropped, std::uint64_t lost);
// "N new" below a view that does not follow; "" for none.
std::string new_rows_text(std::uint64_t count);

} // namespace tarvek
