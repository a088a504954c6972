#include "plot/series.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cluster/signal_value.h"

namespace tarvek::plot {

void Series::add(double time, double value) {
    if (!t.empty() && time < t.back()) time = t.back();
    t.push_back(time);
    v.push_back(value);
}

std::optional<double> Series::value_at(double time) const {
    const auto it = std::upper_bound(t.begin(), t.end(), time);
    if (it == t.begin()) return std::nullopt;
    return v[static_cast<std::size_t>(it - t.begin()) - 1];
}

std::string Series::value_text(double value) const {
    if (step) {
        const auto it = texts.find(std::llround(value));
        if (it != texts.end()) return it->second;
    }
    std::string out = format_value_number(value);
    if (!unit.empty()) out += " " + unit;
    if (const auto it = notes.find(value); it != notes.end()) out += " (" + it->second + ")";
    return out;
}

std::vector<Column> decimate(const Series& series, double t0, double t1, int columns) {
    std::vector<Column> out(static_cast<std::size_t>(std::max(columns, 0)));
    if (columns <= 0 || !(t1 > t0)) return out;
    const auto tb = series.t.begin();
    const auto te = series.t.end();
    auto from = std::lower_bound(tb, te, t0);
    const double width = (t1 - t0) / static_cast<double>(columns);
    // Times are sorted: each column is one contiguous run of samples, found by a binary
    // search, whose extremes are one tight pass over the values.
    for (int c = 0; c < columns && from != te; ++c) {
        const double edge = c + 1 == columns ? t1 : t0 + width * (c + 1);
        const auto to = std::lower_bound(from, te, edge);
        if (to != from) {
            const auto first = series.v.begin() + (from - tb);
            const auto last = series.v.begin() + (to - tb);
            const auto [lo, hi] = std::minmax_element(first, last);
            out[static_cast<std::size_t>(c)] = {true, *lo, *hi, *first, *(last - 1)};
        }
        from = to;
    }
    return out;
}

} // namespace tarvek::plot
