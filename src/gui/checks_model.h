#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <vector>

#include "cluster/runtime_tables.h"
#include "monitor/conformance_check.h"

// The rows of View > "Checks": one per finding, in the order found; columns "Time", "Check",
// "Frame", "Text". Each row keeps its record's time stamp, so a click can find the record.
class ChecksModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { time_column, check_column, frame_column, text_column, column_count };

    explicit ChecksModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Appends findings; `seconds` is the record's time as the log shows it.
    void add(const std::vector<std::pair<tarvek::Finding, double>>& findings,
             const tarvek::RuntimeTables& tables);
    void clear();
    std::int64_t time_stamp(int row) const { return rows_[static_cast<std::size_t>(row)].stamp; }
    bool is_fault(int row) const { return rows_[static_cast<std::size_t>(row)].fault; }

  private:
    struct Row {
        std::int64_t stamp = 0;
        bool fault = true;
        QString cells[column_count];
    };
    std::vector<Row> rows_;
};
