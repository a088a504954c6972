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
// tables as bus master on the main window's own transceiver, so the window's log, table and
// recording go on showing the bus, the run's frames among them. When the port does not run at
// the file's speed (or is a virtual bus with a master of its own), the main window's port is
// reopened for the run at the file's speed, and every way out gives it its saved settings back.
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

    // Asks for the file and prepares the run on the main window's bus. False when the run was
    // refused: the user was told, the main port is as it was and the dialog is closed.
    bool begin();
    // Runs begin() first when it has not run; a refused file ends at once.
    int exec() override;
    void done(int result) override;

    bool runs() const { return run_ != nullptr; }
    const tarvek::ScheduleRun* schedule_run() const { return run_.get(); }
    // The transceiver the run sends on (the main window's); null when refused or closed.
    tarvek::CTransceiver_Lin* run_transceiver() const { return bus_; }
    // True while the main window's port runs at the file's settings instead of its own.
    bool reopened_port() const { return reopened_; }

    // How often the window takes the evaluated slots for display.
    static constexpr int display_interval_ms = 5;

  private:
    void refuse(const char* text);
    void restore_main();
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

    std::unique_ptr<tarvek::RuntimeTables> tables_;
    tarvek::PortSettings main_settings_; // the main window's own, given back on the way out
    bool reopened_ = false;
    tarvek::CTransceiver_Lin* bus_ = nullptr;
    std::unique_ptr<tarvek::ScheduleRun> run_;
    std::unique_ptr<tarvek::RunView> view_;
    QTimer display_timer_;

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
