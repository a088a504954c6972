#include "monitor/statistics_columns.h"

#include <cstdio>
#include <iterator>

#include "cluster/signal_value.h"
#include "lin/lin_rules.h"
#include "monitor/monitor_decoding.h"
#include "monitor/view_columns.h"

namespace tarvek {

namespace {
std::string ms_text(const IdentifierFigures& f, double value) {
    if (f.period.intervals == 0) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

const IdentifierColumn id_columns[] = {
    {"Count", 8, [](const IdentifierFigures& f) { return std::to_string(f.count); }},
    {"Period ms", 10, [](const IdentifierFigures& f) { return ms_text(f, f.period.last_ms); }},
    {"Min ms", 10, [](const IdentifierFigures& f) { return ms_text(f, f.period.min_ms); }},
    {"Mean ms", 10, [](const IdentifierFigures& f) { return ms_text(f, f.period.mean_ms); }},
    {"Max ms", 10, [](const IdentifierFigures& f) { return ms_text(f, f.period.max_ms); }},
    {"Jitter ms", 10, [](const IdentifierFigures& f) { return ms_text(f, f.period.jitter_ms()); }},
    {"States", 16, states_text},
    {"Data changed", 12,
     [](const IdentifierFigures& f) {
         return f.last_change_s < 0 ? std::string() : micro_time_text(f.last_change_s);
     }},
    {"Data bits", 44, data_bits_text}, // five bytes; the last column stretches
};

const SignalColumn sig_columns[] = {
    {"Signal", 24}, {"Frame", 20},  {"Value", 18},       {"Min", 10},
    {"Max", 10},    {"Changes", 8}, {"Last change", 12},
};

std::string extreme_text(const SignalFigures& f, bool max) {
    if (f.has_physical) return format_value_number(max ? f.physical_max : f.physical_min);
    return std::to_string(max ? f.raw_max : f.raw_min);
}
} // namespace

std::span<const IdentifierColumn> identifier_columns() {
    return id_columns;
}

int identifier_column_index(std::string_view name) {
    for (std::size_t i = 0; i < std::size(id_columns); ++i)
        if (id_columns[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string states_text(const IdentifierFigures& f) {
    std::string text;
    for (std::size_t state = 0; state < f.states.size(); ++state) {
        if (f.states[state] == 0) continue;
        if (!text.empty()) text += ", ";
        // The log leaves an ok state blank; a count needs its name.
        const FrameState counted{static_cast<std::uint8_t>(state)};
        text += counted == FrameState::ok ? std::string_view("ok") : state_text(counted);
        text += ' ' + std::to_string(f.states[state]);
    }
    if (f.other_states)
        text += (text.empty() ? "other " : ", other ") + std::to_string(f.other_states);
    return text;
}

std::string data_bits_text(const IdentifierFigures& f) {
    std::string text;
    if (!f.has_data) return text;
    for (unsigned i = 0; i < f.data_length; ++i) {
        if (i) text += ' ';
        for (int bit = 7; bit >= 0; --bit)
            text += (f.data[i] >> bit) & 1 ? '1' : '0';
    }
    return text;
}

std::span<const SignalColumn> signal_columns() {
    return sig_columns;
}

std::string signal_cell_text(const SignalFigures& f, const std::string& signal,
                             const std::string& frame, int column) {
    if (column == 0) return signal;
    if (column == 1) return frame;
    if (!f.seen()) return column == 2 ? "not seen yet" : std::string();
    switch (column) {
    case 2:
        return reading_with_unit(f.last);
    case 3:
        return extreme_text(f, false);
    case 4:
        return extreme_text(f, true);
    case 5:
        return std::to_string(f.changes);
    case 6:
        return f.last_change_s < 0 ? std::string() : micro_time_text(f.last_change_s);
    default:
        return {};
    }
}

} // namespace tarvek
