#include "cli/stats_json.h"

#include <cmath>
#include <cstdio>

#include "cli/record_json.h"
#include "lin/lin_rules.h"

namespace tarvek::cli {

namespace {
std::string number(double value, int decimals) {
    if (!std::isfinite(value)) return "null";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

std::string frame_name(const RuntimeTables& tables, int frame) {
    return frame < 0 ? std::string("null")
                     : json_string(tables.frames[static_cast<std::size_t>(frame)].name);
}

std::string states_json(const IdentifierFigures& f) {
    std::string out = "{";
    for (std::size_t s = 0; s < f.states.size(); ++s) {
        if (f.states[s] == 0) continue;
        const std::string_view text =
            s == 0 ? "ok" : state_text(FrameState{static_cast<std::uint8_t>(s)});
        out += (out.size() > 1 ? "," : "") + json_string(text) + ":" + std::to_string(f.states[s]);
    }
    if (f.other_states > 0)
        out +=
            std::string(out.size() > 1 ? "," : "") + "\"other\":" + std::to_string(f.other_states);
    return out + "}";
}

std::string period_json(const PeriodFigures& p) {
    const bool has = p.intervals > 0;
    const auto ms = [&](double v) { return has ? number(v, 3) : std::string("null"); };
    return "{\"last\":" + ms(p.last_ms) + ",\"min\":" + ms(p.min_ms) +
           ",\"mean\":" + ms(p.mean_ms) + ",\"max\":" + ms(p.max_ms) +
           ",\"jitter\":" + ms(p.jitter_ms()) + "}";
}

std::string line_start(std::optional<int> port) {
    return port ? "{\"port\":" + std::to_string(*port) + "," : std::string("{");
}
} // namespace

std::vector<std::string> identifier_lines(const BusStatistics& stats, double baud,
                                          std::optional<int> port) {
    const IdentifierStatistics& ids = stats.identifiers();
    const RuntimeTables& tables = stats.decoder().tables();
    std::vector<std::string> lines;
    for (const int id : ids.seen()) {
        const IdentifierFigures& f = *ids.find(id);
        std::string line = line_start(port) + "\"id\":" + std::to_string(id);
        line += ",\"frame\":" + frame_name(tables, stats.decoder().frame_of(id));
        line += ",\"count\":" + std::to_string(f.count);
        line += ",\"states\":" + states_json(f);
        line += ",\"period_ms\":" + period_json(f.period);
        line += ",\"first_s\":" + number(f.first_s, 6);
        line += ",\"last_s\":" + number(f.last_s, 6) + "}";
        lines.push_back(std::move(line));
    }
    const double load = ids.bus_load_pct(baud);
    lines.push_back(line_start(port) + "\"total\":" + std::to_string(ids.total()) +
                    ",\"duration_s\":" + number(ids.duration_s(), 6) +
                    ",\"bus_load_pct\":" + (load < 0 ? std::string("null") : number(load, 2)) +
                    ",\"errors\":" + std::to_string(ids.errors()) + "}");
    return lines;
}

std::vector<std::string> signal_lines(const BusStatistics& stats, std::optional<int> port) {
    const SignalStatistics& signals = stats.signals();
    const RuntimeTables& tables = stats.decoder().tables();
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < signals.size(); ++i) {
        const int s = static_cast<int>(i);
        const SignalFigures& f = signals.at(s);
        std::string min = "null", max = "null";
        if (f.has_physical) {
            min = format_value_number(f.physical_min);
            max = format_value_number(f.physical_max);
        } else if (f.seen() && !f.last.is_array) {
            min = std::to_string(f.raw_min);
            max = std::to_string(f.raw_max);
        }
        std::string line = line_start(port) + "\"signal\":" + json_string(tables.signals[i].name);
        line += ",\"frame\":" + frame_name(tables, signals.home_frame(s));
        line += ",\"count\":" + std::to_string(f.count);
        line += ",\"min\":" + min + ",\"max\":" + max;
        line += ",\"changes\":" + std::to_string(f.changes);
        line += ",\"last\":" + (f.seen() ? json_string(display_text(f.last)) : "null") + "}";
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace tarvek::cli
