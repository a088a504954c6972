#pragma once

#include <QDialog>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

#include "app/transceiver_host.h"
#include "capture/replay_plan.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class PortChoice;

// LIN > "Replay...": sends a capture's frames through the chosen port's transceiver as bus
// master, with the capture's timing, while the monitor shows what the bus gives back.
// Speed, the identifiers sent ("ID-Filter" form: "10 21 30-33", empty for all) and whole
// frames for a bus without its slaves are chosen before Start.
class ReplayDlg : public QDialog {
    Q_OBJECT
  public:
    ReplayDlg(tarvek::TransceiverHost& host, const std::string& path, QWidget* parent = nullptr);
    ~ReplayDlg() override;

    bool replaying() const { return queue_ != nullptr; }
    // One tick of the replay clock: every send that is due goes out.
    void step();
    // The main window lets its transceiver go: a replay under way on the main port stops.
    void bus_gone();
    // The window lets the transceiver of `port` go: a replay under way on it stops.
    void port_gone(std::uint8_t port);

  private:
    void toggle();
    void stop(const QString& status);

    tarvek::TransceiverHost& host_;
    std::string path_;
    std::unique_ptr<tarvek::CaptureReader> reader_;
    std::unique_ptr<tarvek::ReplayQueue> queue_;
    std::int64_t start_ = 0;
    bool clash_told_ = false; // the bus's own master or slaves are named once
    QTimer timer_;
    PortChoice* port_;
    QDoubleSpinBox* speed_;
    QLineEdit* only_;
    QCheckBox* whole_;
    QProgressBar* progress_;
    QPushButton* start_button_;
    QLabel* status_;
};

// The file dialog of Replay: the capture to send, or empty.
QString ask_replay_capture(QWidget* parent);
