// The tools of the LIN menu work on the main window's bus: while each is open the log, the
// table and a recording go on, and what the tools put on the bus is among it.

#include "main_window_fixture.h"

#include "capture_file.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "device/open_device.h"
#include "gui/lin_file_dlg.h"
#include "gui/monitor_models.h"
#include "run/schedule_run.h"

namespace tarvek::test {
namespace {

constexpr const char* quiet = "[Port parameters]\nShow welcome dialog on start up=1\n";
const std::string demo_ldf = std::string(TARVEK_SOURCE_DIR) + "/examples/demo.ldf";

class ToolsKeepCapture : public MainWindowTest {
  protected:
    CTarvekDlg& start_on(const std::string& device) {
        CTarvekDlg& w = start(std::string(quiet) + "[Devices]\nCOM1=" + device + "\n",
                              tarvek::standard_device_opener());
        // The port's text, looked at every few milliseconds for as long as the test runs.
        watch_.setInterval(2);
        QObject::connect(&watch_, &QTimer::timeout, [this] { look_at_status(); });
        watch_.start();
        return w;
    }
    void look_at_status() {
        if (!window) return;
        const QString text = window->findChild<QLabel*>("port_label")->text();
        if (text.contains("no transceiver") || text.contains("port not open")) bad_status << text;
    }
    // What the window's recording holds against its log: the same records, in order.
    void expect_recording_is_the_log(const fs::path& path) {
        const std::vector<CaptureRecord> recorded = read_capture_file(path);
        const LogStore& log = window->monitor().log();
        ASSERT_EQ(recorded.size(), log.size());
        for (std::size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(recorded[i].event == CaptureEvent::bus_sleep, log.is_bus_sleep(i)) << i;
            if (log.is_bus_sleep(i)) continue;
            EXPECT_EQ(recorded[i].record.protected_id(), log.record(i).protected_id()) << i;
            EXPECT_EQ(recorded[i].record.state, log.record(i).state) << i;
        }
    }

    QTimer watch_;
    QStringList bad_status;
};

// With Record on, a schedule run of one turn on the virtual bus: its frames are in the log,
// the table and the recording, live, on the main window's own transceiver.
TEST_F(ToolsKeepCapture, AScheduleRunIsInTheLogAndTheRecording) {
    CTarvekDlg& w = start_on("virtual:" + demo_ldf);
    const CTransceiver_Lin* bus = w.transceiver();
    const fs::path recording = dir / "bus.pcapng";
    ASSERT_TRUE(w.start_recording(QString::fromStdString(recording.string())));

    LinFileDlg::Hooks hooks;
    hooks.choose_file = [](QWidget*) { return QString::fromStdString(demo_ldf); };
    hooks.show_file = [](QWidget*, const RuntimeTables&, const ldf::LDF&) {};
    hooks.show_error = [this](QWidget*, const QString& text) { messages << text; };
    {
        LinFileDlg dialog(w, w.trace_records(), hooks, &w);
        ASSERT_TRUE(dialog.begin());
        EXPECT_EQ(w.transceiver(), bus) << "the run took the port away";
        EXPECT_FALSE(dialog.reopened_port()); // the port runs at the file's speed already
        dialog.show();
        dialog.findChild<QCheckBox*>("one_turn")->setChecked(true);
        QTest::mouseClick(dialog.findChild<QPushButton*>("start_stop"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.schedule_run()->running(); }, 10000));
        // The run's four slots reach the log while its dialog is still open.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.monitor().log().size() >= 4; }, 3000))
            << w.monitor().log().size();
        dialog.close();
    }
    EXPECT_EQ(w.transceiver(), bus);
    pump();
    w.stop_recording();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_TRUE(bad_status.isEmpty()) << bad_status.join("\n").toStdString();

    const LogStore& log = w.monitor().log();
    std::vector<int> ids;
    for (std::size_t i = 0; i < log.size(); ++i)
        if (!log.is_bus_sleep(i)) ids.push_back(log.record(i).protected_id() & 0x3F);
    EXPECT_EQ(ids, (std::vector<int>{0x10, 0x20, 0x21, 0x30}));
    EXPECT_EQ(w.table_model()->rowCount(), 4);
    for (std::size_t i = 0; i < log.size(); ++i)
        EXPECT_EQ(log.record(i).state, FrameState::ok) << i;
    expect_recording_is_the_log(recording);
}

// Each tool opened from the menu, with a simulated master keeping the bus busy: the log grows
// while the tool is open, and the recording holds the log, with no gap.
TEST_F(ToolsKeepCapture, EveryToolLeavesTheLogAndTheRecordingGoingOn) {
    CTarvekDlg& w = start_on("virtual:" + demo_ldf + "?master");
    const CTransceiver_Lin* bus = w.transceiver();
    const fs::path capture = dir / "capture.csv";
    put(capture, "");
    const fs::path recording = dir / "bus.pcapng";
    ASSERT_TRUE(w.start_recording(QString::fromStdString(recording.string())));

    const struct {
        const char* action;
        const char* title;
        std::string file; // what its file dialog is given, if it asks
    } tools[] = {
        {"action_test", "LIN TestRoutines", ""},
        {"action_diagnostics", "Diagnostics", ""},
        {"action_simulate", "Simulate nodes", demo_ldf},
        {"action_replay", "Replay", capture.string()},
    };
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.action);
        QStringList others;
        // The file dialogs of Simulate and Replay are modal: typed into as a user would.
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal) return;
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                if (auto* name = files->findChild<QLineEdit*>("fileNameEdit")) {
                    name->setText(QString::fromStdString(tool.file));
                    QTest::keyClick(name, Qt::Key_Return);
                }
                return;
            }
            others << modal->windowTitle();
            modal->reject();
        });
        answerer.start(10);
        action(tool.action)->trigger();
        answerer.stop();
        // The tool opens beside the log, which goes on while it is open.
        QDialog* open = nullptr;
        for (QDialog* dialog : w.findChildren<QDialog*>())
            if (dialog->isVisible() && dialog->windowTitle() == tool.title) open = dialog;
        ASSERT_NE(open, nullptr);
        const std::size_t rows_at_open = w.monitor().log().size();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (w.monitor().log().size() < rows_at_open + 4 &&
               std::chrono::steady_clock::now() < deadline)
            QTest::qWait(10);
        EXPECT_GE(w.monitor().log().size(), rows_at_open + 4)
            << "the log stood still beside the tool";
        open->close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(others.isEmpty()) << others.join(" | ").toStdString();
        EXPECT_EQ(w.transceiver(), bus);
    }
    pump();
    w.stop_recording();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_TRUE(bad_status.isEmpty()) << bad_status.join("\n").toStdString();
    expect_recording_is_the_log(recording);
}

} // namespace
} // namespace tarvek::test
