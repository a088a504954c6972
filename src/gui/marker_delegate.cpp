#include "gui/marker_delegate.h"

#include <QPainter>

MarkerDelegate::MarkerDelegate(QAbstractItemDelegate* cells, Marked marked, QObject* parent)
    : QAbstractItemDelegate(parent), cells_(cells), marked_(std::move(marked)) {}

QColor MarkerDelegate::bar_colour() {
    return QColor(235, 150, 0);
}

// Translucent, so an error row's red still shows through it.
QColor MarkerDelegate::tint_colour() {
    return QColor(255, 185, 0, 80);
}

void MarkerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    const bool marked = marked_(index.row());
    if (marked && !(option.state & QStyle::State_Selected))
        painter->fillRect(option.rect, tint_colour());
    cells_->paint(painter, option, index);
    // The cell under the viewport's left edge carries the bar.
    if (marked && option.rect.left() <= 0 && option.rect.right() >= bar_width)
        painter->fillRect(QRect(0, option.rect.top(), bar_width, option.rect.height()),
                          bar_colour());
}

QSize MarkerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return cells_->sizeHint(option, index);
}
