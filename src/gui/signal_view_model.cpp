#include "gui/signal_view_model.h"

#include "monitor/statistics_columns.h"

namespace {
int column_total() {
    return static_cast<int>(tarvek::signal_columns().size());
}
} // namespace

SignalViewModel::SignalViewModel(const tarvek::MonitorDecoding& main,
                                 const tarvek::PortDecodings& ports, QObject* parent)
    : QAbstractTableModel(parent), layout_(main, ports), rows_(static_cast<int>(layout_.size())) {}

int SignalViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int SignalViewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : column_total();
}

QVariant SignalViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || role != Qt::DisplayRole) return {};
    const tarvek::PortSignalRows::Row row = layout_.row(static_cast<std::size_t>(index.row()));
    if (!row.decoding) return {};
    const std::string text = tarvek::signal_cell_text(
        row.decoding->statistics().signals().at(row.signal), row.name, row.frame, index.column());
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant SignalViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= column_total())
        return {};
    const std::string_view name = tarvek::signal_columns()[static_cast<std::size_t>(section)].name;
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

void SignalViewModel::sync() {
    // A few hundred signals at most: one notice over the figure columns is cheaper than
    // finding which changed.
    if (rows_ > 0) Q_EMIT dataChanged(index(0, 2), index(rows_ - 1, column_total() - 1));
}

void SignalViewModel::reset() {
    beginResetModel();
    layout_.lay_out(ports_);
    rows_ = static_cast<int>(layout_.size());
    endResetModel();
}

void SignalViewModel::set_ports(std::vector<std::uint8_t> ports) {
    ports_ = std::move(ports);
    reset();
}

int SignalViewModel::column_of(const QString& heading) const {
    for (int c = 0; c < column_total(); ++c)
        if (headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == heading) return c;
    return -1;
}
