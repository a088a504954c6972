#pragma once

#include <QWidget>

#include <vector>

#include "plot/chart.h"
#include "plot/series.h"

// The chart of the plot window. It follows the newest samples with a window of the last N
// seconds until the user zooms (wheel, or a box dragged with the right button), pans (drag
// with the left button), puts a cursor down or the monitor pauses; a click puts the cursor
// down, Shift+click the second cursor, which measures the difference.
class PlotWidget : public QWidget {
    Q_OBJECT
  public:
    explicit PlotWidget(QWidget* parent = nullptr);

    void set_series(std::vector<const tarvek::plot::Series*> series);
    // The samples changed: follow them when following, and repaint (at most at the display
    // rate: the caller's timer decides).
    void samples_changed();
    void set_window_seconds(double seconds);
    double window_seconds() const { return window_; }
    void set_following(bool on);
    bool following() const { return following_; }

    const tarvek::plot::ChartView& view() const { return view_; }
    void set_view(double t0, double t1);
    void set_cursor(double t);
    void set_second_cursor(double t);
    void clear_cursors();
    // What the cursor shows for each plotted series (empty without a cursor).
    std::vector<std::string> readouts() const;

    // The chart as the window shows it, at its size, into a picture or an SVG document.
    QImage picture() const;
    std::string svg() const;

  Q_SIGNALS:
    void following_changed(bool on);
    // A zoom or a pan set the span in view.
    void window_changed(double seconds);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    double latest() const;
    tarvek::plot::PlotArea area() const;
    void stop_following();

    std::vector<const tarvek::plot::Series*> series_;
    tarvek::plot::Chart chart_;
    tarvek::plot::ChartView view_;
    double window_ = 10.0;
    bool following_ = true;
    enum class Drag { none, pan, box } drag_ = Drag::none;
    QPointF press_;
    double press_t0_ = 0, press_t1_ = 0;
    double box_to_ = 0;
    bool moved_ = false;
};
