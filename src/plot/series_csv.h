#pragma once

#include <string>
#include <vector>

#include "plot/series.h"

namespace tarvek::plot {

// The samples of `series` in [t0, t1) in long form, one row each:
// time_s,signal,value,unit,text with a header line; text is the value's logical text ("Locked",
// or the one beside a physical value), empty when it has none; fields quoted as CSV asks.
std::string series_csv(const std::vector<const Series*>& series, double t0, double t1);

} // namespace tarvek::plot
