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
    std::string out = number_text(value);
    if (!unit.empty()) out += " " + unit;
    if (const auto it = notes.find(value); it != notes.end()) out += " (" + it->second + ")";
    return out;
}

std::string Series::text_of(double value) const {
    if (step) {
        if (const auto it = texts.find(std::llround(value)); it != texts.end()) return it->second;
        return {};
    }
    const auto it = notes.find(value);
    return it != notes.end() ? it->second : std::string();
}

// Rounded to the resolution, then written as the value column writes numbers (no trailing
// zeros), so a readout and the log's value agree.
std::string Series::number_text(double value) const {
    if (decimals < 0) return format_value_number(value);
    const double scale = std::pow(10.0, decimals);
    return format_value_number(std::round(value * scale) / scale);
}

int decimals_of(double number) {
    constexpr int most = 6;
    for (int d = 0; d < most; ++d) {
        const double scaled = number * std::pow(10.0, d);
        if (std::abs(scaled - std::round(scaled)) < 1e-9 * std::max(1.0, std::abs(scaled)))
            return d;
    }
    return most;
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
