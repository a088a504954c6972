#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvek::plot {

// One plotted quantity over time: a signal's values, a data byte, or a bus figure. Samples
// come in time order (a capture or the live bus); times are seconds.
struct Series {
    std::string name;
    std::string unit;
    // A logical signal: drawn as a step lane, its values named by `texts`.
    bool step = false;
    std::map<long long, std::string> texts;
    std::vector<double> t;
    std::vector<double> v;
    // The logical texts that stand beside some physical values ("-20 Degree (Initial)").
    std::map<double, std::string> notes;
    // The decimals the series' resolution needs; negative: shown as the value column shows
    // any number.
    int decimals = -1;

    // A sample earlier than the last one is taken at the last one's time: the order of the
    // bus is kept even when a clock steps back.
    void add(double time, double value);
    std::size_t size() const { return t.size(); }
    // The value in force at `time` (the last sample at or before it), if any.
    std::optional<double> value_at(double time) const;
    // The text a value shows as: its logical text, else the number with the unit (and the
    // logical text beside it, if it has one).
    std::string value_text(double value) const;
    // The logical text of a value (a step lane's name, or the note beside a physical value),
    // empty when it has none.
    std::string text_of(double value) const;
    // The number alone, rounded to the series' resolution ("32.9", not "32.91666667").
    std::string number_text(double value) const;
};

// The decimals a factor or an offset needs to be written exactly: 0.5 needs 1, 0.3922 needs 4,
// at most 6.
int decimals_of(double number);

// The samples of one pixel column, as the decimation keeps them.
struct Column {
    bool any = false;
    double min = 0, max = 0;
    double first = 0, last = 0;
};

// Cuts [t0, t1) into `columns` equal slices and keeps, for each, the least and the greatest
// value and the first and last one: a one-sample spike stays visible at any zoom, and a
// redraw costs one pass over the samples in view, not one line per sample.
std::vector<Column> decimate(const Series& series, double t0, double t1, int columns);

} // namespace tarvek::plot
