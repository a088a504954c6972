#pragma once

#include <QAbstractTableModel>

#include "monitor/monitor_views.h"
#include "monitor/queue_drain.h"

// The log as a Qt model: one row per record of the log store; a cell's text is made by the
// core only when a view asks for it, so a long capture costs the records and nothing more.
class MonitorLogModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit MonitorLogModel(const tarvek::MonitorViews& views, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void begin_append(std::size_t first, std::size_t count);
    void end_append();
    void begin_reset() { beginResetModel(); }
    void end_reset() { endResetModel(); }

  private:
    const tarvek::MonitorViews& views_;
    bool inserting_ = false;
};

// The table: one row per protected identifier with the newest frame of it.
class MonitorTableModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit MonitorTableModel(const tarvek::MonitorViews& views, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void begin_append(std::size_t first, std::size_t count);
    void end_append();
    void rows_changed(std::size_t first, std::size_t last);
    void begin_reset() { beginResetModel(); }
    void end_reset() { endResetModel(); }

  private:
    const tarvek::MonitorViews& views_;
    bool inserting_ = false;
};

// Announces each drained batch to both models: new rows before the core adds them, changed
// table rows after.
class MonitorModelsObserver final : public tarvek::DrainObserver {
  public:
    MonitorModelsObserver(MonitorLogModel& log, MonitorTableModel& table)
        : log_(log), table_(table) {}
    void before_batch(const tarvek::BatchPlan& plan) override;
    void after_batch(const tarvek::BatchResult& result) override;

  private:
    MonitorLogModel& log_;
    MonitorTableModel& table_;
};
