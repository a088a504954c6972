#pragma once

#include <optional>
#include <string>
#include <vector>

#include "monitor/bus_statistics.h"

namespace tarvek::cli {

// The lines tarvek-cli stats prints of a capture's figures, one JSON object each:
//   per identifier, in the order first seen:
//     {"id","frame","count","states":{TEXT: N},"period_ms":{"last","min","mean","max",
//      "jitter"},"first_s","last_s"}
//   (state 0 counts as "ok"; the period figures are null before a second record), then
//     {"total","duration_s","bus_load_pct","errors"}   (bus load null when it cannot be told)
// With `port`, every line starts with "port": the figures of that bus alone.
std::vector<std::string> identifier_lines(const BusStatistics& stats, double baud,
                                          std::optional<int> port = std::nullopt);
// With --signals, one line per signal of the file, in file order:
//     {"signal","frame","count","min","max","changes","last"}
//   min and max are the physical values where the signal had one, else the raw ones (null
//   for a byte array or a signal never seen); last is the text of the last value, or null.
std::vector<std::string> signal_lines(const BusStatistics& stats,
                                      std::optional<int> port = std::nullopt);

} // namespace tarvek::cli
