#pragma once

#include <QDialog>
#include <QTimer>

#include <memory>

#include "app/transceiver_host.h"
#include "cluster/runtime_tables.h"
#include "ldf/ldf.h"
#include "run/slave_sim.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class PortChoice;

// "Simulate nodes": the chosen port's transceiver answers the headers of the frames that the
// checked slave nodes of a description file publish, while the monitor goes on showing the
// bus. Signal values are edited in place; each answered frame shows its count and latency.
class SimulateDlg : public QDialog {
    Q_OBJECT
  public:
    SimulateDlg(tarvek::TransceiverHost& host, const std::string& path, QWidget* parent = nullptr);
    ~SimulateDlg() override;

    bool simulating() const { return responding_ != nullptr; }
    // The main window lets its transceiver go: answers on the main port stop with it.
    void bus_gone();
    // The window lets the transceiver of `port` go: answers on it stop with it.
    void port_gone(std::uint8_t port);

  private:
    void rebuild();
    void fill_signals();
    void refresh_figures();
    void toggle();
    void stop();
    void value_edited(int row, int column);

    tarvek::TransceiverHost& host_;
    std::unique_ptr<tarvek::ldf::LDF> file_;
    tarvek::RuntimeTables tables_;
    std::unique_ptr<tarvek::SlaveSimulation> sim_;
    tarvek::CTransceiver_Lin* responding_ = nullptr;
    std::uint8_t responding_port_ = 0;
    bool clash_told_ = false;      // the bus's own answers are named once, at the first start
    std::vector<int> signal_rows_; // signal index of each row of the signal table
    bool filling_ = false;
    QTimer figures_timer_;
    PortChoice* port_;
    QListWidget* nodes_;
    QTableWidget* signals_;
    QTableWidget* frames_;
    QPushButton* start_;
    QLabel* status_;
};
