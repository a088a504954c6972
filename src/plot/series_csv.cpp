#include "plot/series_csv.h"

#include <algorithm>
#include <cstdio>

#include "capture/csv_writer.h"

namespace tarvek::plot {

std::string series_csv(const std::vector<const Series*>& series, double t0, double t1) {
    std::string out = "time_s,signal,value,unit,text\n";
    char number[64];
    for (const Series* s : series) {
        const std::string name = csv_field(s->name);
        const std::string unit = csv_field(s->unit);
        const auto begin = std::lower_bound(s->t.begin(), s->t.end(), t0);
        const auto end = std::lower_bound(s->t.begin(), s->t.end(), t1);
        for (auto it = begin; it != end; ++it) {
            const double v = s->v[static_cast<std::size_t>(it - s->t.begin())];
            std::snprintf(number, sizeof number, "%.6f,", *it);
            out += number;
            out += name;
            std::snprintf(number, sizeof number, ",%.10g,", v);
            out += number;
            out += unit;
            out += ',';
            out += csv_field(s->text_of(v));
            out += '\n';
        }
    }
    return out;
}

} // namespace tarvek::plot
