#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <optional>

#include "monitor/log_markers.h"
#include "monitor/monitor_views.h"

// The markers as a list: each marked row's number, time and identifier as the log shows them,
// and the note, which the user edits in place. A row the filter hides is greyed, not left out:
// the marker is still there for when the filter changes.
class MarkerListModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { number_column, time_column, id_column, note_column, column_count };

    MarkerListModel(tarvek::LogMarkers& markers, const tarvek::MonitorViews& views,
                    QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The log row number of a list row.
    std::optional<std::uint64_t> number_at(int row) const;
    // After markers came or went: every row anew.
    void reset();
    // After the filter changed: the greyed rows anew.
    void refresh();

  private:
    tarvek::LogMarkers& markers_;
    const tarvek::MonitorViews& views_;
};
