#include "gui/detail_pane.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "lin/lin_rules.h"
#include "monitor/row_texts.h"
#include "monitor/view_columns.h"

DetailPane::DetailPane(QWidget* parent) : QWidget(parent) {
    setObjectName("detail_pane");
    title_ = new QLabel(this);
    title_->setObjectName("detail_title");
    title_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    table_ = new QTableWidget(0, 5, this);
    table_->setObjectName("detail_signals");
    table_->setHorizontalHeaderLabels({QStringLiteral("Signal"), QStringLiteral("Value"),
                                       QStringLiteral("Unit"), QStringLiteral("Raw"),
                                       QStringLiteral("Kind")});
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(0, 200);
    table_->setColumnWidth(1, 160);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(title_);
    layout->addWidget(table_, 1);
    show_record(tarvek::MonitorDecoding(), nullptr);
}

void DetailPane::show_record(const tarvek::MonitorDecoding& decoding,
                             const tarvek::LinFrameRecord* record) {
    table_->setRowCount(0);
    if (!decoding.has_file()) {
        title_->setText(QStringLiteral("No description file: File > Open description file..."));
        return;
    }
    if (!record) {
        title_->setText(QStringLiteral("Select a row to see its signals"));
        return;
    }
    const tarvek::RowDecoding row = decoding.describe(*record);
    QString title = QString::fromStdString(tarvek::frame_id_text(*record));
    if (!row.frame.empty()) title += QStringLiteral(" ") + QString::fromStdString(row.frame);
    // A diagnostic frame has no signals: its words are the detail.
    if (row.lines.empty() && !row.summary.empty())
        title += QStringLiteral(": ") + QString::fromStdString(row.summary);
    if (record->state == tarvek::FrameState::checksum)
        title += QStringLiteral(" - ") + QString::fromUtf8(tarvek::checksum_error_note.data(),
                                                           tarvek::checksum_error_note.size());
    title_->setText(title);
    table_->setRowCount(static_cast<int>(row.lines.size()));
    for (int r = 0; r < static_cast<int>(row.lines.size()); ++r) {
        const tarvek::SignalLine& line = row.lines[static_cast<std::size_t>(r)];
        const std::string* cells[] = {&line.name, &line.value, &line.unit, &line.raw, &line.kind};
        for (int c = 0; c < 5; ++c)
            table_->setItem(r, c, new QTableWidgetItem(QString::fromStdString(*cells[c])));
    }
}
