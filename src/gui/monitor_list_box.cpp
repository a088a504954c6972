#include "gui/monitor_list_box.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

#include "monitor/view_columns.h"

namespace {
// One line of plain text on the row's background. The styled delegate lays every cell out
// with eliding, which costs most of a repaint at bus rates; the views use a fixed-pitch
// font, so a cell is cut to the characters that fit and drawn at its baseline.
class PlainCellDelegate final : public QStyledItemDelegate {
  public:
    explicit PlainCellDelegate(QWidget* view)
        : QStyledItemDelegate(view), char_width_(view->fontMetrics().horizontalAdvance('0')),
          ascent_(view->fontMetrics().ascent()), height_(view->fontMetrics().height()) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        if (selected) {
            painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
        } else if (const QVariant background = index.data(Qt::BackgroundRole);
                   background.isValid()) {
            painter->fillRect(option.rect, background.value<QColor>());
        }
        QString text = index.data(Qt::DisplayRole).toString();
        const int fits = (option.rect.width() - margin - 2) / std::max(1, char_width_);
        if (text.isEmpty() || fits <= 0) return;
        if (text.size() > fits) text.truncate(fits);
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const int baseline = option.rect.top() + (option.rect.height() - height_) / 2 + ascent_;
        painter->drawText(QPoint(option.rect.left() + margin, baseline), text);
    }

  private:
    static constexpr int margin = 4;
    int char_width_;
    int ascent_;
    int height_;
};
} // namespace

monitor_List_box::monitor_List_box(QWidget* parent) : QTableView(parent) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setItemDelegate(new PlainCellDelegate(this)); // measures the font set above
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &monitor_List_box::scrolled);
}

void monitor_List_box::set_monitor_model(QAbstractItemModel* model) {
    setModel(model);
    const int ch = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const auto columns = tarvek::view_columns();
    for (std::size_t c = 0; c < columns.size(); ++c)
        setColumnWidth(static_cast<int>(c), columns[c].width_chars * ch + 12);
}

void monitor_List_box::scrolled(int value) {
    const bool at_bottom = value >= verticalScrollBar()->maximum();
    if (at_bottom == following_) return;
    following_ = at_bottom;
    if (following_ && new_rows_ != 0) {
        new_rows_ = 0;
        Q_EMIT new_rows_changed(0);
    }
}

void monitor_List_box::follow() {
    following_ = true;
    scrollToBottom();
    if (new_rows_ != 0) {
        new_rows_ = 0;
        Q_EMIT new_rows_changed(0);
    }
}

int monitor_List_box::first_shown_column() const {
    const QHeaderView* header = horizontalHeader();
    for (int place = 0; place < header->count(); ++place)
        if (const int c = header->logicalIndex(place); !header->isSectionHidden(c)) return c;
    return 0;
}

void monitor_List_box::show_row(int row) {
    // A view scrolls to no cell of a hidden column: the row is shown by one that is there.
    const QModelIndex index = model()->index(row, first_shown_column());
    // The row alone: the keys that get here (Shift+F3, Ctrl+.) would otherwise extend or
    // toggle the selection as a click with them held does.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    // Scrolled to the bottom row the view would think it follows again.
    following_ = false;
}

void monitor_List_box::rows_changed(int removed, int inserted) {
    if (following_) {
        if (inserted > 0) scrollToBottom();
        return;
    }
    // Rows dropped above keep the ones the user looks at in place.
    if (removed > 0) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(std::max(0, bar->value() - removed));
        following_ = false;
    }
    if (inserted > 0) {
        new_rows_ += inserted;
        Q_EMIT new_rows_changed(new_rows_);
    }
}

QString monitor_List_box::selection_text() const {
    if (!selectionModel()) return {};
    QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return {};
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<std::vector<std::string>> texts;
    texts.reserve(static_cast<std::size_t>(rows.size()));
    const int columns = model()->columnCount();
    for (const QModelIndex& row : rows) {
        std::vector<std::string>& cells = texts.emplace_back();
        for (int c = 0; c < columns; ++c)
            cells.push_back(model()->index(row.row(), c).data().toString().toStdString());
    }
    std::vector<std::string> headings;
    for (int c = 0; c < columns; ++c)
        headings.push_back(model()->headerData(c, Qt::Horizontal).toString().toStdString());
    return QString::fromStdString(tarvek::rows_as_tsv(headings, texts));
}

void monitor_List_box::copy_selection() {
    const QString text = selection_text();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

std::vector<int> monitor_List_box::column_widths() const {
    std::vector<int> widths;
    if (!model()) return widths;
    for (int c = 0; c < model()->columnCount(); ++c)
        widths.push_back(columnWidth(c));
    return widths;
}

void monitor_List_box::set_column_widths(const std::vector<int>& widths) {
    // A profile written when the views had other columns sets those that still exist.
    const int columns = model() ? model()->columnCount() : 0;
    for (int c = 0; c < columns && static_cast<std::size_t>(c) < widths.size(); ++c)
        if (widths[static_cast<std::size_t>(c)] > 0)
            setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
}

void monitor_List_box::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy_selection();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_End) {
        follow();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
