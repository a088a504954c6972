#include "gui/checks_model.h"

#include <QBrush>
#include <QPalette>

using namespace tarvek;

ChecksModel::ChecksModel(QObject* parent) : QAbstractTableModel(parent) {}

int ChecksModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ChecksModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : column_count;
}

QVariant ChecksModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return row.cells[index.column()];
    // A table switch is told, not a fault: it stands back.
    if (role == Qt::ForegroundRole && !row.fault)
        return QPalette().brush(QPalette::Disabled, QPalette::Text);
    if (role == Qt::TextAlignmentRole && index.column() == time_column)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ChecksModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const headings[column_count] = {"Time", "Check", "Frame", "Text"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= column_count)
        return {};
    return QString::fromLatin1(headings[section]);
}

void ChecksModel::add(const std::vector<Found>& findings) {
    if (findings.empty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(findings.size()) - 1);
    for (const auto& [f, seconds, tables, port] : findings) {
        Row row;
        row.stamp = f.time_stamp;
        row.port = port;
        row.fault = f.is_fault();
        row.cells[time_column] = QString::number(seconds, 'f', 6);
        row.cells[check_column] = QString::fromLatin1(check_kind_name(f.kind));
        const QString frame =
            f.frame >= 0
                ? QString::fromStdString(tables->frames[static_cast<std::size_t>(f.frame)].name)
            : f.id >= 0 ? QStringLiteral("0x%1").arg(f.id, 2, 16, QLatin1Char('0'))
                        : QString();
        row.cells[frame_column] =
            port && !frame.isEmpty() ? QStringLiteral("COM%1:%2").arg(*port).arg(frame) : frame;
        row.cells[text_column] = QString::fromStdString(f.text);
        rows_.push_back(std::move(row));
    }
    endInsertRows();
}

void ChecksModel::clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}
