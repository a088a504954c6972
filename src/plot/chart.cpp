#include "plot/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarvek::plot {

namespace {
constexpr Color background{255, 255, 255};
constexpr Color frame_color{120, 120, 120};
constexpr Color grid{228, 228, 228};
constexpr Color ink{30, 30, 30};
constexpr Color cursor_color{200, 30, 30};
constexpr Color second_color{30, 110, 200};

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", std::abs(v) < 1e-12 ? 0.0 : v);
    return text;
}

std::string seconds(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g s", std::abs(t) < 1e-12 ? 0.0 : t);
    return text;
}

// The value range a lane shows: the data in view (from its columns, so the samples are read
// once), a little wider, never empty.
void lane_range(const Series& s, const ChartView& view, const std::vector<Column>& cols, double& lo,
                double& hi) {
    bool any = false;
    if (const auto before = s.value_at(view.t0)) {
        lo = hi = *before;
        any = true;
    }
    for (const Column& c : cols) {
        if (!c.any) continue;
        if (!any) {
            lo = c.min;
            hi = c.max;
            any = true;
        }
        lo = std::min(lo, c.min);
        hi = std::max(hi, c.max);
    }
    if (!any) {
        lo = 0;
        hi = 1;
    }
    if (s.step && !s.texts.empty()) {
        lo = std::min(lo, static_cast<double>(s.texts.begin()->first));
        hi = std::max(hi, static_cast<double>(s.texts.rbegin()->first));
    }
    if (hi - lo < 1e-12) {
        lo -= 0.5;
        hi += 0.5;
    }
    const double pad = (hi - lo) * 0.08;
    lo -= pad;
    hi += pad;
}
} // namespace

Color lane_color(std::size_t index) {
    static constexpr Color palette[] = {{31, 119, 180},  {214, 39, 40},  {44, 160, 44},
                                        {148, 103, 189}, {255, 127, 14}, {23, 190, 207},
                                        {140, 86, 75},   {227, 119, 194}};
    return palette[index % (sizeof palette / sizeof palette[0])];
}

std::vector<double> nice_ticks(double lo, double hi, int count) {
    std::vector<double> out;
    if (!(hi > lo) || count < 1 || !std::isfinite(lo) || !std::isfinite(hi)) return out;
    const double rough = (hi - lo) / count;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= rough) break;
    }
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step)
        out.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    return out;
}

PlotArea Chart::area(const Canvas& canvas, int width, int height) const {
    PlotArea a;
    a.x = canvas.text_width("-0000.00") + 14;
    a.y = 6;
    a.w = std::max(10.0, width - a.x - canvas.text_width("00.0 s") / 2 - 10);
    a.h = std::max(10.0, height - a.y - canvas.text_height() * 2 - 10);
    return a;
}

void Chart::draw(Canvas& canvas, const std::vector<const Series*>& series, const ChartView& view,
                 int width, int height) const {
    canvas.fill_rect(0, 0, width, height, background);
    const PlotArea a = area(canvas, width, height);
    if (!(view.t1 > view.t0)) return;
    const std::size_t n = std::max<std::size_t>(series.size(), 1);
    const double lane = a.h / static_cast<double>(n);
    for (std::size_t i = 0; i < series.size(); ++i)
        draw_lane(canvas, *series[i], view, a, a.y + lane * static_cast<double>(i), lane,
                  lane_color(i));
    draw_time_axis(canvas, view, a);
    draw_cursors(canvas, series, view, a);
}

void Chart::draw_lane(Canvas& canvas, const Series& s, const ChartView& view, const PlotArea& a,
                      double top, double height, Color color) const {
    const int columns = std::max(1, static_cast<int>(a.w));
    const std::vector<Column> cols = decimate(s, view.t0, view.t1, columns);
    double lo = 0, hi = 1;
    lane_range(s, view, cols, lo, hi);
    // The lane's title (and the cursor's readout) has a line of its own above the trace.
    const double band = canvas.text_height() + 4;
    const double inner_top = top + band + 2, inner_h = std::max(4.0, height - band - 6);
    auto y_of = [&](double v) { return inner_top + (hi - v) / (hi - lo) * inner_h; };

    // Value axis: the logical texts of a step lane, else evenly spaced numbers.
    const int tick_count = std::max(2, static_cast<int>(inner_h / (canvas.text_height() * 2.2)));
    std::vector<std::pair<double, std::string>> labels;
    if (s.step && !s.texts.empty()) {
        // Names, never their numbers: in a low lane an evenly spaced choice of them, the
        // first and the last always.
        const std::vector<std::pair<long long, std::string>> names(s.texts.begin(), s.texts.end());
        const std::size_t shown = std::min(names.size(), static_cast<std::size_t>(tick_count));
        for (std::size_t k = 0; k < shown; ++k) {
            const std::size_t i = shown == 1 ? 0 : k * (names.size() - 1) / (shown - 1);
            labels.emplace_back(static_cast<double>(names[i].first), names[i].second);
        }
    } else {
        for (double v : nice_ticks(lo, hi, tick_count))
            labels.emplace_back(v, number(v));
    }
    for (const auto& [v, text] : labels) {
        const double y = y_of(v);
        canvas.line(a.x, y, a.x + a.w, y, grid);
        canvas.text(a.x - 4, y + canvas.text_height() * 0.35, text, ink, Align::right);
    }
    canvas.line(a.x, top + height, a.x + a.w, top + height, frame_color);
    canvas.line(a.x, top, a.x, top + height, frame_color);
    const std::string title = s.unit.empty() ? s.name : s.name + " [" + s.unit + "]";
    canvas.text(a.x + 6, top + canvas.text_height() + 2, title, color, Align::left);

    // One stroke per lane: from the value in force at the left edge, through each column's
    // first, least, greatest and last value; a step lane moves level before it moves height.
    std::vector<std::pair<double, double>> points;
    points.reserve(static_cast<std::size_t>(columns) * 5 + 2);
    bool have = false;
    double prev_v = 0, last_x = a.x;
    if (const auto before = s.value_at(view.t0)) {
        have = true;
        prev_v = *before;
        points.emplace_back(a.x, y_of(prev_v));
    }
    for (int c = 0; c < columns; ++c) {
        const Column& col = cols[static_cast<std::size_t>(c)];
        if (!col.any) continue;
        const double x = a.x + c + 0.5;
        if (have && s.step) points.emplace_back(x, y_of(prev_v));
        points.emplace_back(x, y_of(col.first));
        points.emplace_back(x, y_of(col.min));
        points.emplace_back(x, y_of(col.max));
        points.emplace_back(x, y_of(col.last));
        have = true;
        prev_v = col.last;
        last_x = x;
    }
    // A value holds until the next sample: to the right edge while later samples exist, and
    // a step lane to its last sample.
    if (have && !s.t.empty() && (s.t.back() >= view.t1 || s.step)) {
        const double end_x = std::max(last_x, a.x_of(std::min(view.t1, s.t.back()), view));
        points.emplace_back(end_x, y_of(prev_v));
    }
    if (points.size() == 1) points.emplace_back(points[0].first + 1, points[0].second);
    canvas.polyline(points, color, 1.5);
}

void Chart::draw_time_axis(Canvas& canvas, const ChartView& view, const PlotArea& a) const {
    const int count = std::max(2, static_cast<int>(a.w / (canvas.text_width("00000.000 s") + 20)));
    const double baseline = a.y + a.h + canvas.text_height() + 4;
    for (double t : nice_ticks(view.t0, view.t1, count)) {
        const double x = a.x_of(t, view);
        canvas.line(x, a.y + a.h, x, a.y + a.h + 4, frame_color);
        canvas.text(x, baseline, seconds(t), ink, Align::center);
    }
}

void Chart::draw_cursors(Canvas& canvas, const std::vector<const Series*>& series,
                         const ChartView& view, const PlotArea& a) const {
    const double lane = a.h / static_cast<double>(std::max<std::size_t>(series.size(), 1));
    const double line_h = canvas.text_height() + 2;
    auto mark = [&](double t, Color color) {
        const double x = a.x_of(t, view);
        if (x < a.x || x > a.x + a.w) return;
        canvas.line(x, a.y, x, a.y + a.h, color);
    };
    if (view.cursor) mark(view.cursor_t, cursor_color);
    if (view.second) mark(view.second_t, second_color);
    const double baseline = a.y + a.h + canvas.text_height() * 2 + 8;
    if (view.cursor) {
        std::string head = "t = " + seconds(view.cursor_t);
        if (view.second) head += "   dt = " + seconds(view.second_t - view.cursor_t);
        canvas.text(a.x, baseline, head, cursor_color, Align::left);
    }
    if (!view.cursor) return;
    const std::vector<std::string> texts = readouts(series, view);
    for (std::size_t i = 0; i < series.size(); ++i) {
        const std::string& text = texts[i];
        const double top = a.y + lane * static_cast<double>(i);
        // On a white ground, so the curves under it do not hide it.
        const double w = canvas.text_width(text);
        canvas.fill_rect(a.x + a.w - 10 - w, top + 2, w + 8, line_h + 2, background);
        canvas.text(a.x + a.w - 6, top + line_h, text, lane_color(i), Align::right);
    }
}

std::vector<std::string> Chart::readouts(const std::vector<const Series*>& series,
                                         const ChartView& view) const {
    std::vector<std::string> out;
    for (const Series* sp : series) {
        const Series& s = *sp;
        const auto v = s.value_at(view.cursor_t);
        std::string text = v ? s.value_text(*v) : std::string("no value yet");
        if (view.second && v) {
            if (const auto w = s.value_at(view.second_t)) {
                if (s.step)
                    text += "  ->  " + s.value_text(*w);
                else
                    text +=
                        "   d = " + s.number_text(*w - *v) + (s.unit.empty() ? "" : " " + s.unit);
            }
        }
        out.push_back(std::move(text));
    }
    return out;
}

} // namespace tarvek::plot
