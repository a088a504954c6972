#include "gui/monitor_list_box.h"

#include <QFontDatabase>
#include <QHeaderView>

#include "monitor/row_texts.h"

monitor_List_box::monitor_List_box(QWidget* parent) : QTableView(parent) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setWordWrap(false);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
}

void monitor_List_box::set_monitor_model(QAbstractItemModel* model) {
    setModel(model);
    // Widths in characters of the widest text of each column.
    static constexpr int widths[tarvek::column::count] = {8, 11, 7, 18, 15, 10, 25, 5};
    const int ch = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < tarvek::column::count; ++c)
        setColumnWidth(c, widths[c] * ch + 12);
}
