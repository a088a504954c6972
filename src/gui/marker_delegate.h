#pragma once

#include <QAbstractItemDelegate>

#include <functional>

// Paints the marked rows of a view: an amber tint under the cells and a bar at the view's
// left edge (kept in sight when the view scrolls sideways or a selection covers the tint).
// The cells themselves are painted by the view's own delegate, which this one wraps.
class MarkerDelegate final : public QAbstractItemDelegate {
    Q_OBJECT
  public:
    using Marked = std::function<bool(int row)>;
    MarkerDelegate(QAbstractItemDelegate* cells, Marked marked, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int bar_width = 4;
    static QColor bar_colour();
    static QColor tint_colour();

  private:
    QAbstractItemDelegate* cells_;
    Marked marked_;
};
