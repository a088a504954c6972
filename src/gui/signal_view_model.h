#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

#include "monitor/port_signal_rows.h"

// The signal view: one row per signal of the loaded description file with what the bus
// showed of it (statistics_columns.h); with several buses, each port's signals by its port
// (monitor/port_signal_rows.h). The figures are counted as records come; sync() only tells
// the view they changed, at the view's rate.
class SignalViewModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    SignalViewModel(const tarvek::MonitorDecoding& main, const tarvek::PortDecodings& ports,
                    QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void sync();
    // After a file was opened or closed or a port came or went: the signals anew.
    void reset();
    // The open buses (one or none: the main file alone), then reset().
    void set_ports(std::vector<std::uint8_t> ports);
    const std::vector<std::uint8_t>& ports() const { return ports_; }
    int column_of(const QString& heading) const;

  private:
    tarvek::PortSignalRows layout_;
    std::vector<std::uint8_t> ports_;
    int rows_ = 0;
};
