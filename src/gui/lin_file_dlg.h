#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "app/transceiver_host.h"
#include "lin/lin_frame_record.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class RunViewModel;
class PortChoice;

// Only declared here: the dialog holds them by pointer, so the files that include it need not
// read the description-file model and the run's headers.
namespace tarvek {
struct RuntimeTables;
class ScheduleRun;
class RunView;
namespace ldf {
class LDF;
}
} // namespace tarvek

// The LDF monitor: reads a description file, shows its errors, and runs one of its schedule
// tables as bus master on the window's own transceiver of the chosen port, so the window's
// log, table and recording go on showing the bus, the run's frames among them. When the port
// does not run at the file's speed (or is a virtual bus with a master of its own), that port
// is reopened for the run at the file's speed, and every way out (or to another port) gives
// it its saved settings back.
class LinFileDlg : public QDialog {
    Q_OBJECT
  public:
    // The parts that talk to the user modally, replaceable in tests.
    struct Hooks {
        // The chosen file's path; empty when cancelled.
        std::function<QString(QWidget* parent)> choose_file;
        std::function<void(QWidget* parent, const QString& text)> show_error;
        // Shows the file's errors and hints; returns when the user has closed them.
        std::function<void(QWidget* parent, const tarvek::RuntimeTables& tables,
                           const tarvek::ldf::LDF& file)>
            show_file;
    };
    static Hooks standard_hooks();

    // `trace` is the main window's record list: emptied on opening, filled while "Trace" is on.
    LinFileDlg(tarvek::TransceiverHost& host, std::vector<tarvek::LinFrameRecord>& trace,
               Hooks hooks = standard_hooks(), QWidget* parent = nullptr);
    ~LinFileDlg() override;

    // Asks for the file and prepares the run on the chosen port. False when the run was
    // refused: the user was told, the port is as it was and the dialog is closed.
    bool begin();
    // Runs begin() first when it has not run; a refused file ends at once.
    int exec() override;
    void done(int result) override;

    bool runs() const { return run_ != nullptr; }
    const tarvek::ScheduleRun* schedule_run() const { return run_.get(); }
    // The transceiver the run sends on (the window's); null when refused or closed.
    tarvek::CTransceiver_Lin* run_transceiver() const { return bus_; }
    // The port the run is prepared on.
    std::uint8_t run_port() const { return run_port_; }
    // True while that port runs at the file's settings instead of its own.
    bool reopened_port() const { return reopened_; }
    // The window lets the transceiver of `port` go: a run on it stops, and the port is not
    // reopened behind the window's back.
    void port_gone(std::uint8_t port);

    // How often the window takes the evaluated slots for display.
    static constexpr int display_interval_ms = 5;

  private:
    void refuse(const char* text);
    // Puts the run on `port`, reopened at the file's speed when it must be; false when the
    // port cannot take it.
    bool prepare(std::uint8_t port);
    void replace_port(const tarvek::PortSettings& settings);
    void restore_port();
    // Ends the run and lets go of its bus; the port keeps the file's settings.
    void release();
    void move_run(std::uint8_t port);
    void finish();
    void start_stop();
    void schedule_selected(int index);
    void rebuild_view();
    void show_outcomes();
    void update_state();
    bool edit_value(int row, const QString& text);

    tarvek::TransceiverHost& host_;
    std::vector<tarvek::LinFrameRecord>& trace_;
    Hooks hooks_;
    bool begun_ = false;
    bool finished_ = false;
    bool replacing_ = false; // the dialog itself replaces the port's transceiver
    bool moving_ = false;

    std::unique_ptr<tarvek::RuntimeTables> tables_;
    tarvek::PortSettings port_settings_; // the port's own, given back on the way out
    std::uint8_t run_port_ = 0;
    bool reopened_ = false;
    tarvek::CTransceiver_Lin* bus_ = nullptr;
    std::unique_ptr<tarvek::ScheduleRun> run_;
    std::unique_ptr<tarvek::RunView> view_;
    QTimer display_timer_;

    PortChoice* port_;
    RunViewModel* model_;
    QTableView* frames_;
    QPushButton* start_stop_;
    QPushButton* close_;
    QCheckBox* trace_box_;
    QComboBox* schedule_;
    QCheckBox* view_all_;
    QCheckBox* one_turn_;
    QLabel* state_;
    QLabel* received_;
    QLabel* note_;
};
