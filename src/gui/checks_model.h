#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "cluster/runtime_tables.h"
#include "monitor/conformance_check.h"

// The rows of View > "Checks": one per finding, in the order found; columns "Time", "Check",
// "Frame", "Text". Each row keeps its record's time stamp and port, so a click can find the
// record. With several buses the frame is named by its port ("COM2:BCM_Cmd").
class ChecksModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { time_column, check_column, frame_column, text_column, column_count };

    explicit ChecksModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    struct Found {
        tarvek::Finding finding;
        double seconds = 0;                            // the record's time as the log shows it
        const tarvek::RuntimeTables* tables = nullptr; // the file it was checked against
        std::optional<std::uint8_t> port;              // none: the one bus
    };
    void add(const std::vector<Found>& findings);
    void clear();
    std::int64_t time_stamp(int row) const { return rows_[static_cast<std::size_t>(row)].stamp; }
    std::optional<std::uint8_t> port(int row) const {
        return rows_[static_cast<std::size_t>(row)].port;
    }
    bool is_fault(int row) const { return rows_[static_cast<std::size_t>(row)].fault; }

  private:
    struct Row {
        std::int64_t stamp = 0;
        std::optional<std::uint8_t> port;
        bool fault = true;
        QString cells[column_count];
    };
    std::vector<Row> rows_;
};
