/*
 * Draws plotted series over a time axis and turns mouse input into changes of the span in view.
 * view_ holds that span and the cursors; painting, the exports and the conversion from pixels to
 * time all read it. While following_ is set, samples_changed() keeps the right edge at the newest
 * sample; zooming, panning and placing a cursor end that first. The series are held as bare
 * pointers, so after their owner destroys them it must call set_series() before anything paints.
 */
#include "gui/plot_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "gui/qt_canvas.h"
#include "plot/svg_canvas.h"

using namespace tarvek::plot;

PlotWidget::PlotWidget(QWidget* parent) : QWidget(parent) {
    setObjectName("plot_chart");
    setMinimumSize(320, 200);
    setMouseTracking(false);
    setFocusPolicy(Qt::ClickFocus);
    view_.t0 = 0;
    view_.t1 = window_;
}

void PlotWidget::set_series(std::vector<const Series*> series) {
    series_ = std::move(series);
    samples_changed();
}

// Each series is taken to be in time order, so its last sample is its newest. Without samples the
// result is 0.
double PlotWidget::latest() const {
    double t = 0;
    for (const Series* s : series_)
        if (!s->t.empty()) t = std::max(t, s->t.back());
    return t;
}

void PlotWidget::samples_changed() {
    if (following_) {
        // Until one full window has passed the axis stays at its start: with a 10 s window, a
        // newest sample at 3 s shows 0 to 10, one at 25 s shows 15 to 25.
        const double end = std::max(latest(), window_);
        view_.t0 = end - window_;
        view_.t1 = end;
    }
    update();
}

void PlotWidget::set_window_seconds(double seconds) {
    window_ = std::max(0.001, seconds);
    // Held still, the view keeps its right edge and takes the new span.
    if (!following_) view_.t0 = view_.t1 - window_;
    samples_changed();
}

void PlotWidget::set_following(bool on) {
    // This return also ends the round trip with the Follow button, whose toggle calls here and
    // which following_changed sets in turn.
    if (following_ == on) return;
    following_ = on;
    Q_EMIT following_changed(on);
    samples_changed();
}

void PlotWidget::stop_following() {
    set_following(false);
}

void PlotWidget::set_view(double t0, double t1) {
    // Written as a negation so that a NaN bound is refused along with an empty or reversed span.
    if (!(t1 > t0)) return;
    stop_following();
    view_.t0 = t0;
    view_.t1 = t1;
    // The span in view is the window: following again keeps the zoom.
    if (window_ != t1 - t0) {
        window_ = t1 - t0;
        Q_EMIT window_changed(window_);
    }
    update();
}

// A cursor marks a moment to look at: following would scroll it out of view.
void PlotWidget::set_cursor(double t) {
    stop_following();
    view_.cursor = true;
    view_.cursor_t = t;
    update();
}

void PlotWidget::set_second_cursor(double t) {
    stop_following();
    view_.second = true;
    view_.second_t = t;
    update();
}

void PlotWidget::clear_cursors() {
    view_.cursor = view_.second = false;
    update();
}

std::vector<std::string> PlotWidget::readouts() const {
    if (!view_.cursor) return {};
    return chart_.readouts(series_, view_);
}

PlotArea PlotWidget::area() const {
    // A widget may be painted only inside paintEvent, so mouse handlers get their layout from a
    // throwaway image. It needs the widget's font set by hand for text to measure as it does on
    // screen.
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter painter(&probe);
    painter.setFont(font());
    QtCanvas canvas(painter);
    return chart_.area(canvas, width(), height());
}

void PlotWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QtCanvas canvas(painter);
    chart_.draw(canvas, series_, view_, width(), height());
    if (drag_ == Drag::box && moved_) {
        const PlotArea a = chart_.area(canvas, width(), height());
        const double x0 = std::clamp(press_.x(), a.x, a.x + a.w);
        const double x1 = std::clamp(box_to_, a.x, a.x + a.w);
        painter.fillRect(QRectF(std::min(x0, x1), a.y, std::abs(x1 - x0), a.h),
                         QColor(30, 110, 200, 40));
    }
}

QImage PlotWidget::picture() const {
    QImage image(size(), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(font());
    QtCanvas canvas(painter);
    chart_.draw(canvas, series_, view_, width(), height());
    return image;
}

std::string PlotWidget::svg() const {
    SvgCanvas canvas(width(), height());
    chart_.draw(canvas, series_, view_, width(), height());
    return canvas.document();
}

void PlotWidget::wheelEvent(QWheelEvent* event) {
    const PlotArea a = area();
    const double at = a.t_of(event->position().x(), view_);
    // One notch zooms by a fifth around the time under the pointer.
    const double factor = std::pow(0.8, event->angleDelta().y() / 120.0);
    // Both edges scale by their distance from the pointer: with 0 to 10 in view and the pointer at
    // 2, one notch up gives 0.4 to 8.4.
    const double t0 = at - (at - view_.t0) * factor;
    const double t1 = at + (view_.t1 - at) * factor;
    if (t1 - t0 > 1e-6) set_view(t0, t1);
    event->accept();
}

void PlotWidget::mousePressEvent(QMouseEvent* event) {
    press_ = event->position();
    // A pan is computed from the span at the press, not from the previous move, so rounding does
    // not add up along the drag.
    press_t0_ = view_.t0;
    press_t1_ = view_.t1;
    moved_ = false;
    drag_ = event->button() == Qt::RightButton ? Drag::box : Drag::pan;
    box_to_ = press_.x();
}

void PlotWidget::mouseMoveEvent(QMouseEvent* event) {
    if (drag_ == Drag::none) return;
    // Up to 3 pixels of jitter still count as a click. Once set, moved_ stays set until the next
    // press, even if the pointer returns.
    if ((event->position() - press_).manhattanLength() > 3) moved_ = true;
    if (!moved_) return;
    const PlotArea a = area();
    if (drag_ == Drag::pan) {
        // On a plot 500 pixels wide showing 10 s, dragging 50 pixels right gives dt = 1, and the
        // view moves 1 s earlier.
        const double dt = (event->position().x() - press_.x()) / a.w * (press_t1_ - press_t0_);
        set_view(press_t0_ - dt, press_t1_ - dt);
    } else {
        box_to_ = event->position().x();
        update();
    }
}

void PlotWidget::mouseReleaseEvent(QMouseEvent* event) {
    const PlotArea a = area();
    if (drag_ == Drag::box && moved_) {
        // Both edges are converted before set_view() changes the view they are measured in; min
        // and max allow a box dragged leftwards.
        const double t0 = a.t_of(std::min(press_.x(), box_to_), view_);
        const double t1 = a.t_of(std::max(press_.x(), box_to_), view_);
        drag_ = Drag::none;
        if (t1 - t0 > 1e-6) set_view(t0, t1);
        return;
    }
    if (drag_ == Drag::pan && !moved_) {
        const double t = a.t_of(event->position().x(), view_);
        if (event->modifiers() & Qt::ShiftModifier)
            set_second_cursor(t);
        else
            set_cursor(t);
    }
    drag_ = Drag::none;
}
