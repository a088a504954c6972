/*
 * Presents a marker store owned elsewhere as a flat table with one row per marker. No log text is
 * cached: data looks the marker's number up in the log and asks the filter again at each call. The
 * owner must therefore call reset after markers come or go, and refresh after a filter change, or
 * attached views keep stale rows and shades. Notes alone are written back, through setData.
 */
#include "gui/marker_model.h"

#include <QApplication>
#include <QPalette>

#include "monitor/view_columns.h"

MarkerListModel::MarkerListModel(tarvek::LogMarkers& markers, const tarvek::MonitorViews& views,
                                 QObject* parent)
    : QAbstractTableModel(parent), markers_(markers), views_(views) {}

int MarkerListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(markers_.size());
}

int MarkerListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : column_count;
}

std::optional<std::uint64_t> MarkerListModel::number_at(int row) const {
    // The row of an invalid index is -1 and gives nothing here, so callers can pass index.row()
    // before they check the index.
    if (row < 0 || static_cast<std::size_t>(row) >= markers_.size()) return std::nullopt;
    return markers_.markers()[static_cast<std::size_t>(row)].number;
}

QVariant MarkerListModel::data(const QModelIndex& index, int role) const {
    const auto number = number_at(index.row());
    if (!index.isValid() || !number) return {};
    const tarvek::LogMarkers::Marker& marker =
        markers_.markers()[static_cast<std::size_t>(index.row())];
    // A marker whose number has no row in the log is not greyed, and its note is the one cell that
    // still has text.
    const auto row = views_.log().row_of(*number);
    const bool hidden = row && !views_.shows(*row);
    if (role == Qt::ForegroundRole && hidden)
        return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    if (role == Qt::ToolTipRole && hidden) return QStringLiteral("Hidden by the filter");
    // The edit role gets the same text as the display, so the editor opens with the current note.
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (index.column() == note_column) return QString::fromStdString(marker.note);
    if (!row) return {};
    // The texts of the log's own cells, without their padding.
    const char* column = index.column() == number_column ? "No."
                         : index.column() == time_column ? "Time"
                                                         : "ID";
    return QString::fromStdString(views_.log_cell_text(*row, tarvek::view_column_index(column)))
        .trimmed();
}

QVariant MarkerListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case number_column:
        return QStringLiteral("No.");
    case time_column:
        return QStringLiteral("Time");
    case id_column:
        return QStringLiteral("ID");
    case note_column:
        return QStringLiteral("Note");
    default:
        return {};
    }
}

Qt::ItemFlags MarkerListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == note_column) flags |= Qt::ItemIsEditable;
    return flags;
}

bool MarkerListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() != note_column || !number_at(index.row()))
        return false;
    markers_.set_note(static_cast<std::size_t>(index.row()), value.toString().toStdString());
    Q_EMIT dataChanged(index, index);
    return true;
}

void MarkerListModel::reset() {
    // The store has changed already; this makes the views forget their indexes and read the row
    // count again.
    beginResetModel();
    endResetModel();
}

void MarkerListModel::refresh() {
    // Without rows the last row would be -1 and the bottom index invalid.
    if (markers_.empty()) return;
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, column_count - 1));
}
