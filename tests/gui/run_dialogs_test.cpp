#include <gtest/gtest.h>

#include "gui_app.h"

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "app/transceiver_host.h"
#include "cluster/ldf_convert.h"
#include "device/open_device.h"
#include "device/sim_tables.h"
#include "gui/lin_file_dlg.h"
#include "gui/show_file_dlg.h"
#include "lin/lin_rules.h"
#include "run/schedule_run.h"
#include "sim/virtual_bus.h"

namespace tarvek {
namespace {

namespace fs = std::filesystem;

// Serves both as the file to open and, behind "virtual:", as the device whose slaves answer.
const std::string demo_ldf = std::string(TARVEK_SOURCE_DIR) + "/examples/demo.ldf";

// The process id and the test's name keep tests that run in parallel apart. Whatever an earlier
// run left is removed first. Two hosts alive in one test would share the folder, so a test makes
// them one after the other.
fs::path scratch_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::temp_directory_path() /
                   ("tarvek-run-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The main window as the dialog sees it: real transceivers over the standard opener (the
// virtual bus), a profile in a folder of its own, and a way to refuse a baud rate as a
// port that cannot run it would.
class BusHost : public TransceiverHost {
  public:
    // The profile's path is built from dir_, which works because dir_ is declared, and so
    // initialised, before profile_.
    BusHost() : dir_(scratch_dir()), profile_((dir_ / "tarvek.ini").string()) {
        main_.device = "virtual";
        main_.baud_rate = 9600; // unlike any file's speed, so the run's rate shows
        current_ = make_transceiver(main_);
    }
    // The transceiver goes before the folder does. The error_code overload keeps a failed removal
    // from throwing out of a destructor.
    ~BusHost() override {
        current_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    CTransceiver_Lin* transceiver() override { return current_.get(); }
    void set_transceiver(std::unique_ptr<CTransceiver_Lin> transceiver) override {
        // Resetting first means transceiver() gives null while the old one is being destroyed; a
        // plain move assignment would already show the new one.
        current_.reset();
        current_ = std::move(transceiver);
    }
    // Used for the host's own port and for the dialog's reopening alike, so the refusal and the
    // faults below reach both. The opener captures this host, which therefore has to outlive the
    // transceivers made here.
    std::unique_ptr<CTransceiver_Lin> make_transceiver(const PortSettings& settings) override {
        // Noted before the opening is tried, so a refused port is counted too.
        made.push_back(settings);
        TransceiverEnvironment env;
        env.realtime = false;
        env.opener = [this](const DeviceRequest& request, const MessageSink& sink) {
            // An empty device is how an opener says it failed. With refused_baud at 0 the ports of
            // these tests are let through.
            if (request.line.baud_rate == refused_baud) return std::unique_ptr<Device>();
            // "virtual:/a/demo.ldf" gets slaves built from that file; plain "virtual" has no colon
            // and goes to the standard opener.
            if (request.device.starts_with("virtual:") && request.device.ends_with(".ldf"))
                return ldf_bus(request);
            return standard_device_opener()(request, sink);
        };
        env.sink = messages.sink();
        return std::make_unique<CTransceiver_Lin>(settings, env);
    }
    const PortSettings& main_settings() const override { return main_; }
    Profile& profile() override { return profile_; }

    // The main monitor works: a header sent on its transceiver comes back as a record.
    bool main_monitor_works() {
        // Checked from cheap to slow: there is an open port, it runs at the main window's own
        // rate, and it carries a frame. The rate check is what catches a port left at the file's
        // speed after a run.
        if (!current_ || !current_->port_open()) return false;
        if (current_->settings().baud_rate != main_.baud_rate) return false;
        // Without this a record left over from the run would pass for the answer to the frame sent
        // below.
        current_->queue().clear();
        const std::uint8_t frame[] = {0x10, 0x01, 0x02};
        if (!current_->send_frame(SendRequest::from_buffer(frame, ChecksumModel::enhanced, 8)))
            return false;
        // The wait ends at the first record and gives false after three seconds without one.
        return QTest::qWaitFor([&] { return current_->queue().size() > 0; }, 3000);
    }

    const fs::path& dir() const { return dir_; }
    // The main window's port on `device` from now on (at `baud`, when given).
    void use_device(const std::string& device, std::uint32_t baud = 0) {
        // The change is made in main_ itself, so it is also what main_monitor_works() compares
        // with later. A baud of 0 keeps the present rate: use_device("virtual:x.ldf") stays at
        // 9600.
        main_.device = device;
        if (baud) main_.baud_rate = baud;
        set_transceiver(make_transceiver(main_));
    }

    // A cluster's slaves answering on the virtual bus, with the faults asked for.
    std::unique_ptr<Device> ldf_bus(const DeviceRequest& request) {
        // "virtual:" is eight characters long, so the rest of the device text is the file's path.
        const ldf::LDF file(request.device.substr(8), false);
        BusTables tables = bus_tables_from(convert_ldf(file), false);
        // The faults are copied when the device opens. Changing the list afterwards has no effect
        // on a bus already open, only on the next one.
        tables.faults = faults;
        return std::make_unique<VirtualBus>(std::move(tables), SteadyClock::instance(),
                                            request.line, request.device);
    }

    std::vector<SimFault> faults;
    // Just this rate fails to open; the main port at 9600 can still come back after the refusal.
    std::uint32_t refused_baud = 0;
    // One entry per call of make_transceiver, the constructor's first. The number of entries tells
    // whether a port was reopened, the last one at which settings.
    std::vector<PortSettings> made;
    MessageLog messages;

  private:
    // Declared ahead of profile_, whose file lies in this folder; the order matters for
    // construction.
    fs::path dir_;
    Profile profile_;
    PortSettings main_;
    std::unique_ptr<CTransceiver_Lin> current_;
};

// A small cluster: a master frame and a slave frame in one schedule table.
std::string small_ldf(const std::string& speed, int delay_ms, bool with_schedule = true) {
    // The speed is put in as text, in kbps: "19.2" makes a run at 19200 baud. Both slots get the
    // same delay, so 10 ms gives a turn of 20 ms.
    std::string text = "LIN_description_file;\n"
                       "LIN_protocol_version = \"2.0\";\n"
                       "LIN_language_version = \"2.0\";\n"
                       "LIN_speed = " +
                       speed +
                       " kbps;\n"
                       "Nodes { Master: M, 1 ms, 0.1 ms; Slaves: S; }\n"
                       "Signals { Cmd: 8, 5, M, S; Level: 8, 0, S, M; }\n"
                       "Frames {\n"
                       "  Command: 0x10, M, 2 { Cmd, 0; }\n"
                       "  Status: 0x21, S, 2 { Level, 0; }\n"
                       "}\n";
    // Left out, the file still has its nodes, signals and frames but nothing to run, which is a
    // reason to refuse it.
    if (with_schedule)
        text += "Schedule_tables {\n  Fast {\n    Command delay " + std::to_string(delay_ms) +
                " ms;\n    Status delay " + std::to_string(delay_ms) + " ms;\n  }\n}\n";
    return text;
}

// The records of what the hooks saw live here, beside the trace the dialog fills. A dialog made in
// a test body is destroyed before them, so its hooks can write to them for as long as it exists.
class RunDialogs : public ::testing::Test {
  protected:
    // Widgets can only be made once the application object exists, so it is brought up before the
    // first test of the suite.
    static void SetUpTestSuite() { tarvek::test::gui_app(); }

    // Hooks that choose `path` and record the boxes and the errors dialog instead of showing them.
    LinFileDlg::Hooks hooks(const std::string& path) {
        LinFileDlg::Hooks h;
        // An empty path is what a cancelled chooser returns, so hooks("") plays the user who
        // cancels.
        h.choose_file = [this, path](QWidget*) {
            ++file_dialogs;
            return QString::fromStdString(path);
        };
        // The check of the monitor runs inside the hook, at the moment the box would be on screen.
        // Checking after begin() returned would not show whether the port came back before or
        // after the message.
        h.show_error = [this](QWidget*, const QString& text) {
            errors.push_back(text);
            // The main port is back before the user reads the box.
            monitor_during_error = watched && watched->main_monitor_works();
        };
        h.show_file = [this](QWidget*, const RuntimeTables& tables, const ldf::LDF& file) {
            shown_files.push_back(file.file_name());
            shown_schedule_errors = tables.schedule_errors;
        };
        return h;
    }

    std::string write_file(const BusHost& host, const std::string& name, const std::string& text) {
        const fs::path p = host.dir() / name;
        // The stream is a temporary: it is closed at the end of this statement, so the text is on
        // disk before the path is handed on.
        std::ofstream(p) << text;
        return p.string();
    }

    // Finds a widget by object name and type. A missing one is reported under its name while the
    // test goes on, and null is returned. A base class works as T: QAbstractButton finds push
    // buttons and check boxes alike.
    template <typename T> static T* child(QWidget& parent, const char* name) {
        T* w = parent.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // With a signal given, only the signal column is compared and the frame's name is ignored,
    // hence the calls with an empty frame. The first match wins; -1 means no such row. Rows depend
    // on the schedule shown, so a number has to be looked up again after the table changes.
    static int row_named(const LinFileDlg& dialog, const std::string& frame,
                         const std::string& signal = {}) {
        auto* view = dialog.findChild<QTableView*>("frames");
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            const std::string f = view->model()->index(r, 0).data().toString().toStdString();
            const std::string s = view->model()->index(r, 1).data().toString().toStdString();
            if (signal.empty() ? f == frame : s == signal) return r;
        }
        return -1;
    }

    // Columns count from 0 in the order of the headings: 2 is the value, 3 the unit, 4 the state,
    // 5 the time, 6 the action and 7 the tally of good and faulty slots.
    static std::string cell(const LinFileDlg& dialog, int row, int column) {
        auto* view = dialog.findChild<QTableView*>("frames");
        return view->model()->index(row, column).data().toString().toStdString();
    }

    // The event loop runs during the wait, so the schedule can go on to its end. Call it only
    // while the dialog is open, since schedule_run() is null after closing.
    static bool wait_stopped(const LinFileDlg& dialog) {
        return QTest::qWaitFor([&] { return !dialog.schedule_run()->running(); }, 10000);
    }

    int file_dialogs = 0;
    std::vector<QString> errors;
    BusHost* watched = nullptr; // the host whose monitor the error box checks
    bool monitor_during_error = false;
    std::vector<std::string> shown_files;
    std::vector<std::string> shown_schedule_errors;
    // Handed to the dialog, which empties it on begin() and adds records while "Trace" is checked;
    // the tests read it directly.
    std::vector<LinFrameRecord> trace;
};

// Four ways for begin() to fail, each on a fresh host. After each one the message, the emptied
// trace and a working main port are checked, the port both during the message and after it.
TEST_F(RunDialogs, RefusedOpeningsTellTheUserAndGiveTheMainMonitorBack) {
    struct Case {
        const char* what;
        bool cancel;
        std::string text; // the file's text; empty: a file that does not exist
        std::uint32_t refused_baud;
        const char* message;
        bool errors_dialog;
    };
    // One message covers a cancelled chooser, a missing file and a file without a schedule; the
    // other is kept for a port that will not run at the file's rate.
    const char* bad_file = "Errors - no 'description-file' running";
    const char* bad_port =
        "baudrate not possible with this computer\nno 'description-file' running";
    // In the last case the file is good and asks for 19.2 kbps, which is the 19200 the host
    // refuses. The errors dialog is expected in all cases but the cancelled one, where there is no
    // file to show.
    const Case cases[] = {
        {"file dialog cancelled", true, "", 0, bad_file, false},
        {"file missing", false, "", 0, bad_file, true},
        {"no schedule table", false, small_ldf("19.2", 10, false), 0, bad_file, true},
        {"port refuses the file's rate", false, small_ldf("19.2", 10), 19200, bad_port, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BusHost host;
        host.refused_baud = c.refused_baud;
        // Filled beforehand, so that the empty trace checked below is the work of begin().
        trace.assign(3, LinFrameRecord{});
        errors.clear();
        shown_files.clear();
        const std::string path = c.cancel         ? ""
                                 : c.text.empty() ? (host.dir() / "missing.ldf").string()
                                                  : write_file(host, "cluster.ldf", c.text);
        // From here on the error hook tests this host's port. It is set back to null at the end of
        // the pass, before the host goes.
        watched = &host;
        LinFileDlg dialog(host, trace, hooks(path));
        EXPECT_FALSE(dialog.begin());
        EXPECT_EQ(dialog.exec(), QDialog::Rejected); // no modal loop after a refusal
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].toStdString(), c.message);
        EXPECT_TRUE(monitor_during_error);
        EXPECT_EQ(shown_files.size(), c.errors_dialog ? 1u : 0u);
        EXPECT_TRUE(trace.empty());
        EXPECT_FALSE(dialog.runs());
        EXPECT_EQ(dialog.run_transceiver(), nullptr);
        EXPECT_TRUE(host.main_monitor_works());
        watched = nullptr;
    }
}

// A port at another speed than the file's: the main window's own transceiver is reopened at
// the file's speed for the run, and at its own again on the way out.
TEST_F(RunDialogs, OpeningRunsTheMainPortAtTheFilesSpeed) {
    // The first two differ from the host's 9600 and force a reopening; the last equals it and must
    // leave the port alone.
    const std::pair<const char*, std::uint32_t> speeds[] = {
        {"19.2", 19200}, {"10.4", 10400}, {"9.6", 9600}};
    for (const auto& [speed, baud] : speeds) {
        SCOPED_TRACE(speed);
        BusHost host;
        // Already 1 here, from the host's constructor. It stays 1 for the file at 9.6 kbps and
        // grows for the other two.
        const std::size_t made_before = host.made.size();
        trace.assign(2, LinFrameRecord{});
        const std::string path = write_file(host, "cluster.ldf", small_ldf(speed, 10));
        {
            LinFileDlg dialog(host, trace, hooks(path));
            ASSERT_TRUE(dialog.begin());
            ASSERT_NE(host.transceiver(), nullptr);
            EXPECT_EQ(dialog.run_transceiver(), host.transceiver());
            // The host's port runs at 9600 already: only the other speeds reopen it.
            EXPECT_EQ(dialog.reopened_port(), baud != 9600);
            EXPECT_EQ(host.made.size() == made_before, baud == 9600);
            EXPECT_TRUE(trace.empty());
            EXPECT_EQ(host.transceiver()->settings().baud_rate, baud);
            // Asked of the device as well, since the transceiver's settings alone would not show
            // what the line was opened with.
            EXPECT_EQ(host.transceiver()->device()->line_settings().baud_rate, baud);
            EXPECT_EQ(shown_files.back(), "cluster.ldf");
            EXPECT_EQ(child<QComboBox>(dialog, "schedule")->count(), 1);
            EXPECT_EQ(child<QComboBox>(dialog, "schedule")->currentText(), "Fast");
            EXPECT_FALSE(dialog.schedule_run()->running()); // opening leaves it stopped
            dialog.show();
            dialog.close(); // the window's close box
            EXPECT_EQ(dialog.run_transceiver(), nullptr);
            EXPECT_FALSE(dialog.reopened_port());
        }
        // Checked once the dialog is destroyed; it includes that the rate is 9600 again.
        EXPECT_TRUE(host.main_monitor_works());
    }
}

// The run's frames are the main monitor's: every slot's record comes through the main
// window's queue, the one its log and recording read.
TEST_F(RunDialogs, TheRunsFramesReachTheMainQueue) {
    BusHost host;
    // With the rates equal begin() does not reopen the port, so the pointer taken on the next line
    // stays valid through the whole test.
    host.use_device("virtual:" + demo_ldf, 19200); // the file's own speed
    CTransceiver_Lin* main = host.transceiver();
    LinFileDlg dialog(host, trace, hooks(demo_ldf));
    ASSERT_TRUE(dialog.begin());
    ASSERT_EQ(host.transceiver(), main);
    // Drops what came in before the run, so the identifiers collected below are the run's alone.
    main->queue().clear();
    child<QCheckBox>(dialog, "one_turn")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(dialog, "start_stop"), Qt::LeftButton);
    ASSERT_TRUE(wait_stopped(dialog));
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->queue().size() >= 4; }, 3000));
    std::vector<TraceEntry> heard;
    main->queue().pop_batch(heard, 100);
    std::vector<int> ids;
    for (const TraceEntry& e : heard)
        if (e.is_record()) ids.push_back(e.record.protected_id() & 0x3F);
    // The mask takes off the two parity bits: identifier 0x10 travels as 0x50, and 0x50 & 0x3F is
    // 0x10 again. The order is that of the schedule's four slots.
    EXPECT_EQ(ids, (std::vector<int>{0x10, 0x20, 0x21, 0x30}));
    dialog.close();
    EXPECT_EQ(host.transceiver(), main) << "the main port was reopened";
}

// Looks at the dialog opened but not started: its texts, its columns, and which rows each schedule
// brings.
TEST_F(RunDialogs, ControlsOfTheMonitor) {
    BusHost host;
    LinFileDlg dialog(host, trace, hooks(demo_ldf));
    ASSERT_TRUE(dialog.begin());
    EXPECT_EQ(dialog.windowTitle(), "LIN description file Monitor");
    // Object names with the texts they must show; the ampersand marks the key shortcut and is part
    // of text().
    const std::pair<const char*, const char*> texts[] = {{"start_stop", "&START/STOP"},
                                                         {"close", "&Close"},
                                                         {"trace", "Trace"},
                                                         {"view_all", "View all Frames"},
                                                         {"one_turn", "One Turn"}};
    for (const auto& [name, text] : texts)
        if (auto* b = child<QAbstractButton>(dialog, name)) {
            EXPECT_EQ(b->text(), text) << name;
        }
    EXPECT_EQ(child<QLabel>(dialog, "schedule_label")->text(), "Schedule:");
    auto* view = child<QTableView>(dialog, "frames");
    const char* columns[] = {"Frame", "Signal", "Value", "DIM", "State", "TIME", "AKTION", "TEST"};
    ASSERT_EQ(view->model()->columnCount(), 8);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(view->model()->headerData(c, Qt::Horizontal).toString(), columns[c]);
    auto* schedule = child<QComboBox>(dialog, "schedule");
    ASSERT_EQ(schedule->count(), 2);
    EXPECT_EQ(schedule->itemText(1), "Configuration");

    // The rows of the schedule, the signals through their encodings.
    EXPECT_EQ(row_named(dialog, "BCM_Command"), 0);
    const int wiper = row_named(dialog, "", "WiperMode");
    // Greater than 0, because row 0 is the frame and its signals follow below it.
    ASSERT_GT(wiper, 0);
    EXPECT_EQ(cell(dialog, wiper, 2), "Off");
    EXPECT_EQ(cell(dialog, row_named(dialog, "", "LightLevel"), 3), "lx");
    EXPECT_EQ(cell(dialog, row_named(dialog, "BCM_Command"), 6), "send");
    // The action is seen from the master: it sends its own frames and requests those a slave
    // answers.
    EXPECT_EQ(cell(dialog, row_named(dialog, "Rain_Status"), 6), "request");
    // This frame belongs to the second table, so it has no row while the first is chosen.
    EXPECT_EQ(row_named(dialog, "MasterReq"), -1);

    // Another table: its frames, stopped at its first entry; every frame on request.
    schedule->setCurrentIndex(1);
    EXPECT_FALSE(dialog.schedule_run()->running());
    EXPECT_EQ(dialog.schedule_run()->schedule(), 1);
    EXPECT_EQ(row_named(dialog, "BCM_Command"), -1);
    EXPECT_GE(row_named(dialog, "MasterReq"), 0);
    // Brings in the rows of frames outside the chosen schedule; the schedule itself stays the
    // second one.
    child<QCheckBox>(dialog, "view_all")->setChecked(true);
    EXPECT_GE(row_named(dialog, "BCM_Command"), 0);
    EXPECT_GE(row_named(dialog, "Rain_Status"), 0);
}

// The host's plain "virtual" device has no slaves from the file, so the master's frame is heard
// back while the requests stay without an answer.
TEST_F(RunDialogs, RunShowsEchoedMasterFramesOkAndSilentSlavesNoAnswer) {
    BusHost host;
    LinFileDlg dialog(host, trace, hooks(demo_ldf));
    ASSERT_TRUE(dialog.begin());
    const int command = row_named(dialog, "BCM_Command");
    const int door = row_named(dialog, "DoorLeft_Status");
    QTest::mouseClick(child<QPushButton>(dialog, "start_stop"), Qt::LeftButton);
    EXPECT_TRUE(dialog.schedule_run()->running());
    EXPECT_EQ(child<QLabel>(dialog, "run_state")->text(), "Running");
    // Two turns at least, so the slave frames have been evaluated too.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return cell(dialog, command, 7).rfind("ok 2 ", 0) == 0; }, 10000))
        << cell(dialog, command, 7);
    EXPECT_EQ(cell(dialog, command, 4), "ok");
    // In the second byte WiperMode is 0 in the low three bits and the five bits no signal covers
    // are 1: 11111000, or f8.
    EXPECT_EQ(cell(dialog, command, 2), "e0 f8 80 ff"); // the signals' initial values
    EXPECT_EQ(cell(dialog, door, 4), "No_Answer");
    EXPECT_NE(cell(dialog, door, 7).find("faults "), std::string::npos);
    // Six characters with leading zeros, as in "010.00".
    EXPECT_EQ(cell(dialog, command, 5).size(), 6u) << cell(dialog, command, 5); // "%06.2f"
    EXPECT_TRUE(child<QLabel>(dialog, "received")->text().startsWith("Received: "));

    QTest::mouseClick(child<QPushButton>(dialog, "start_stop"), Qt::LeftButton);
    EXPECT_FALSE(dialog.schedule_run()->running());
    EXPECT_EQ(child<QLabel>(dialog, "run_state")->text(), "Stopped");
    const std::string tally = cell(dialog, command, 7);
    // This wait runs the event loop, so a timer still going after STOP would move the tally.
    QTest::qWait(100);
    EXPECT_EQ(cell(dialog, command, 7), tally) << "slots went on after STOP";
    EXPECT_TRUE(trace.empty()) << "traced without \"Trace\"";
}

// Changes the table in the middle of a turn, then runs the new one for a single turn to show that
// it starts from its first entry.
TEST_F(RunDialogs, ChangingTheScheduleWhileRunningStopsAtTheNewTablesStart) {
    BusHost host;
    LinFileDlg dialog(host, trace, hooks(demo_ldf));
    ASSERT_TRUE(dialog.begin());
    QTest::mouseClick(child<QPushButton>(dialog, "start_stop"), Qt::LeftButton);
    // Waiting for entry 3 makes sure the run is well past the start; otherwise the 0 expected
    // below would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.schedule_run()->next_entry() == 3; }, 10000));
    child<QComboBox>(dialog, "schedule")->setCurrentIndex(1);
    EXPECT_FALSE(dialog.schedule_run()->running());
    EXPECT_EQ(dialog.schedule_run()->next_entry(), 0);
    EXPECT_EQ(child<QLabel>(dialog, "run_state")->text(), "Stopped");
    // The configuration table: node configuration requests the master sends, answers nobody gives.
    const int request = row_named(dialog, "MasterReq");
    const int response = row_named(dialog, "SlaveResp");
    ASSERT_GE(request, 0);
    ASSERT_GE(response, 0);
    // Empty before the run, so the "ok" further down cannot come from the run of the other table.
    EXPECT_EQ(cell(dialog, request, 4), "");
    child<QCheckBox>(dialog, "one_turn")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(dialog, "start_stop"), Qt::LeftButton);
    ASSERT_TRUE(wait_stopped(dialog));
    // The slot's verdict is waited for separately, because the run having stopped does not by
    // itself mean that its last result is in the table.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(dialog, response, 4) == "No_Answer"; }, 3000));
    EXPECT_EQ(cell(dialog, request, 4), "ok");
    EXPECT_EQ(cell(dialog, request, 7), "ok 3 / faults 0"); // three requests in one turn
}

// Four slots give exactly four records, in the schedule's order, and leave the run ready at its
// first entry.
TEST_F(RunDialogs, OneTurnSendsEachEntryOnceInOrderAndStops) {
    BusHost host;
    LinFileDlg dialog(host, trace, hooks(demo_ldf));
    ASSERT_TRUE(dialog.begin());
    child<QCheckBox>(dialog, "one_turn")->setChecked(true);
    child<QCheckBox>(dialog, "trace")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(dialog, "start_stop"), Qt::LeftButton);
    ASSERT_TRUE(wait_stopped(dialog));
    ASSERT_TRUE(QTest::qWaitFor([&] { return trace.size() >= 4; }, 3000));
    // Time for a fifth record to arrive, should the run have gone on; the size check below would
    // then fail.
    QTest::qWait(50);
    EXPECT_EQ(dialog.schedule_run()->next_entry(), 0);
    const std::vector<int> expected = {0x10, 0x20, 0x21, 0x30};
    // Stops the test on a wrong size, since the loop and the checks after it index into the trace.
    ASSERT_EQ(trace.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(trace[i].protected_id(), protected_id(static_cast<std::uint8_t>(expected[i])))
            << i;
    EXPECT_EQ(trace[0].state, FrameState::ok);
    // The second slot asks a slave, and nobody on this bus answers.
    EXPECT_EQ(trace[1].state, FrameState::no_answer);
    EXPECT_EQ(child<QLabel>(dialog, "run_state")->text(), "Stopped");
}

// A full trace switches its own box off, and the schedule goes on without it.
TEST_F(RunDialogs, TraceStopsPastItsLimit) {
    BusHost host;
    // A delay of 1 ms per slot fills the trace quickly.
    const std::string path = write_file(host, "fast.ldf", small_ldf("19.2", 1));
    LinFileDlg dialog(host, trace, hooks(path));
    ASSERT_TRUE(dialog.begin());
    auto* trace_box = child<QCheckBox>(dialog, "trace");
    trace_box->setChecked(true);
    QTest::mouseClick(child<QPushButton>(dialog, "start_stop"), Qt::LeftButton);
    // The box going off by itself is the sign that the limit was reached; the test never unchecks
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !trace_box->isChecked(); }, 30000)) << trace.size();
    // One more than 1024: the record that passes the limit is still kept.
    EXPECT_EQ(trace.size(), 1025u);
    QTest::qWait(50);
    EXPECT_EQ(trace.size(), 1025u) << "traced after \"Trace\" went off";
    EXPECT_TRUE(dialog.schedule_run()->running()); // the run itself goes on
}

// Edits a master's signal through the table, first with a text its encoding lacks and then with a
// valid one, and follows the valid one into the bytes sent.
TEST_F(RunDialogs, InPlaceEditChangesWhatIsSent) {
    BusHost host;
    LinFileDlg dialog(host, trace, hooks(demo_ldf));
    ASSERT_TRUE(dialog.begin());
    dialog.show();
    // The clicks below need real positions, so the window has to be laid out and on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* view = child<QTableView>(dialog, "frames");
    const int wiper = row_named(dialog, "", "WiperMode");
    // The door's signal is published by a slave; the master does not send it, so its cell must not
    // open for editing.
    const int window_pos = row_named(dialog, "", "WindowPosLeft");

    // Typing `text` into the value cell of `row`; false when no editor opened.
    auto edit = [&](int row, const QString& text) {
        const QModelIndex index = view->model()->index(row, 2);
        // Scrolled into view first, as a click at a position outside the viewport would miss the
        // cell.
        view->scrollTo(index);
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        // A guarded pointer: it turns null when the view deletes the editor, which the wait at the
        // end uses as the sign that the edit is over.
        QPointer<QLineEdit> editor = view->findChild<QLineEdit*>("value_editor");
        if (!editor || !editor->isVisible()) return false;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits on the next pass of the event loop.
        return QTest::qWaitFor([&] { return editor.isNull(); }, 2000);
    };

    // Not a name in the signal's encoding: the editor closes, the value stays "Off" and the note
    // says something.
    ASSERT_TRUE(edit(wiper, "Turbo"));
    EXPECT_EQ(cell(dialog, wiper, 2), "Off");
    EXPECT_FALSE(child<QLabel>(dialog, "note")->text().isEmpty());
    EXPECT_FALSE(edit(window_pos, "10")) << "a slave's signal opened an editor";

    ASSERT_TRUE(edit(wiper, "Fast"));
    EXPECT_EQ(cell(dialog, wiper, 2), "Fast");
    // A good value also clears the note the bad one left.
    EXPECT_TRUE(child<QLabel>(dialog, "note")->text().isEmpty());

    child<QCheckBox>(dialog, "one_turn")->setChecked(true);
    child<QCheckBox>(dialog, "trace")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(dialog, "start_stop"), Qt::LeftButton);
    ASSERT_TRUE(wait_stopped(dialog));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !trace.empty(); }, 3000));
    // WiperMode is bits 8..10: Fast (3) with the uncovered bits above it recessive.
    ASSERT_EQ(trace[0].data_length, 4);
    // The byte was f8 with "Off"; putting 3 in its low three bits gives 11111011, or fb.
    EXPECT_EQ(trace[0].data[1], 0xFB);
    EXPECT_EQ(cell(dialog, row_named(dialog, "BCM_Command"), 2), "e0 fb 80 ff");
}

TEST_F(RunDialogs, ClosingWhileRunningStopsAndRestores) {
    BusHost host;
    {
        LinFileDlg dialog(host, trace, hooks(demo_ldf));
        ASSERT_TRUE(dialog.begin());
        dialog.show();
        QTest::mouseClick(child<QPushButton>(dialog, "start_stop"), Qt::LeftButton);
        // Waits for a first good frame, so the dialog is closed in the middle of a real run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return cell(dialog, 0, 4) == "ok"; }, 10000));
        QTest::keyClick(&dialog, Qt::Key_Escape); // the window's own way out
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.run_transceiver(), nullptr);
        // The run is gone with the transceiver, so callers have to expect null here once the
        // dialog is closed.
        EXPECT_EQ(dialog.schedule_run(), nullptr);
    }
    EXPECT_TRUE(host.main_monitor_works());
    // The last port made has the main window's rate: closing reopened it, not just stopped the
    // schedule.
    EXPECT_EQ(host.made.back().baud_rate, host.main_settings().baud_rate);
}

// Slaves that answer, with faults injected: each row shows what came back, and the decoded
// answers fill the signal rows. The screenshots are taken here, on the way.
TEST_F(RunDialogs, RowsShowTheSlavesAnswersAndTheirFaults) {
    BusHost host;
    // No rate is given, so the port stays at 9600, unlike the file's own speed.
    host.use_device("virtual:" + demo_ldf);
    // Set after the port above was opened, yet in force for the run: begin() reopens the port at
    // the file's speed, and that opening copies the list.
    host.faults = {{0x21, SimFaultKind::wrong_checksum, {}}, {0x30, SimFaultKind::no_answer, {}}};
    LinFileDlg::Hooks h = hooks(demo_ldf);
    // Declared before the dialog because its hook holds references to both.
    RuntimeTables shown_tables;
    std::unique_ptr<ldf::LDF> shown_file;
    h.show_file = [&](QWidget*, const RuntimeTables& tables, const ldf::LDF&) {
        // The reader is gone when the run starts: keep a copy to show beside the run.
        shown_tables = tables;
        shown_file = std::make_unique<ldf::LDF>(demo_ldf, false);
    };
    LinFileDlg dialog(host, trace, h);
    ASSERT_TRUE(dialog.begin());
    dialog.show();
    QTest::mouseClick(child<QPushButton>(dialog, "start_stop"), Qt::LeftButton);
    const int left = row_named(dialog, "DoorLeft_Status");
    const int right = row_named(dialog, "DoorRight_Status");
    const int rain = row_named(dialog, "Rain_Status");
    // The rain frame has the last slot of the turn, so two faults on it mean that the other rows
    // have had two full turns.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return cell(dialog, rain, 7).find("faults 2") != std::string::npos; }, 10000));
    EXPECT_EQ(cell(dialog, row_named(dialog, "BCM_Command"), 4), "ok");
    EXPECT_EQ(cell(dialog, left, 4), "ok");
    EXPECT_EQ(cell(dialog, right, 4), "Checksum");
    EXPECT_EQ(cell(dialog, rain, 4), "No_Answer");
    // DoorLeft_Status: WindowPosLeft 0 (0 %), locked, a counter that moves.
    EXPECT_EQ(cell(dialog, row_named(dialog, "", "DoorLockLeft"), 2), "Locked");
    EXPECT_EQ(cell(dialog, row_named(dialog, "", "WindowPosLeft"), 3), "%");
    // Only that the counter changes is checked, as its value depends on how many turns have
    // passed.
    const std::string counter = cell(dialog, row_named(dialog, "", "DoorLeftCounter"), 2);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return cell(dialog, row_named(dialog, "", "DoorLeftCounter"), 2) != counter; },
        5000));

    // The pictures are taken only when this variable names a folder; without it the checks of the
    // run are the same.
    const QByteArray dir = qgetenv("TARVEK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        ShowFileDlg shown(shown_tables, *shown_file);
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        EXPECT_TRUE(shown.grab().save(QString::fromUtf8(dir) + "/ldf-errors.png"));
        auto* view = child<QTableView>(dialog, "frames");
        view->selectRow(row_named(dialog, "", "WiperMode"));
        EXPECT_TRUE(dialog.grab().save(QString::fromUtf8(dir) + "/ldf-run.png"));
    }
    dialog.close();
    EXPECT_TRUE(host.main_monitor_works());
}

// The errors dialog over a reader filled by hand, so that the lines of the errors are known.
class ErrorsDialog : public RunDialogs {
  protected:
    void fill(const std::string& text, std::vector<std::pair<int, std::string>> records) {
        // The file need not exist: the text is set by hand, and the window's title uses just the
        // last part of the path.
        file.path = "/some/where/cluster.ldf";
        file.set_text(text);
        // Cleared after the text is set, so that the records given by the caller are the only
        // ones.
        file.errors.clear();
        for (auto& [line, message] : records)
            file.errors.push_back(std::make_unique<ldf::FileError>(line, message));
    }
    // What the cursor has selected, which shows the line the dialog marked, without its line end.
    std::string selected(ShowFileDlg& dialog) {
        return child<QPlainTextEdit>(dialog, "text")->textCursor().selectedText().toStdString();
    }
    ldf::LDF file;
    RuntimeTables tables;
};

TEST_F(ErrorsDialog, ListsAndTexts) {
    fill("a\nb\n", {{2, "Frame unknown"}, {0, "No schedule table"}});
    tables.schedule_errors = {"Schedule 'X' names frame 'Y'"};
    ShowFileDlg dialog(tables, file);
    EXPECT_EQ(dialog.windowTitle(), "File: cluster.ldf");
    auto* list = child<QListWidget>(dialog, "errors");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Z: 2 Frame unknown");
    EXPECT_EQ(list->item(1)->text(), "No schedule table");
    EXPECT_TRUE(list->isEnabled());
    auto* schedule_errors = child<QListWidget>(dialog, "schedule_errors");
    ASSERT_EQ(schedule_errors->count(), 1);
    EXPECT_EQ(schedule_errors->item(0)->text(), "Schedule 'X' names frame 'Y'");
    EXPECT_EQ(child<QPlainTextEdit>(dialog, "text")->toPlainText(), "a\nb\n");
    EXPECT_TRUE(child<QPlainTextEdit>(dialog, "text")->isReadOnly());
    EXPECT_EQ(child<QPushButton>(dialog, "close")->toolTip(), "Close window");
    EXPECT_EQ(list->toolTip(), "Errors with line number will be selected");
    EXPECT_EQ(child<QPlainTextEdit>(dialog, "text")->toolTip(), "Read file");
    EXPECT_EQ(schedule_errors->toolTip(), "");

    // A file without errors: "No errors", greyed; the schedule errors still listed.
    fill("a\n", {});
    ShowFileDlg clean(tables, file);
    auto* clean_list = child<QListWidget>(clean, "errors");
    // The one entry is the placeholder text, not an error, which is why the list is disabled as
    // well.
    ASSERT_EQ(clean_list->count(), 1);
    EXPECT_EQ(clean_list->item(0)->text(), "No errors");
    EXPECT_FALSE(clean_list->isEnabled());
    EXPECT_EQ(child<QListWidget>(clean, "schedule_errors")->count(), 1);
}

TEST_F(ErrorsDialog, SelectingAnErrorSelectsItsLine) {
    // Each line tries a different way to miscount. The "ü" is one character but two bytes in
    // UTF-8, so the second line starts at character 9 and byte 10; that line ends in CR LF, and
    // the last has no end at all.
    const std::string text = "Tür = 1;\nsecond line\r\nthird\nlast line";
    fill(text, {{1, "first"},
                {2, "middle, CR LF"},
                {3, "third"},
                {4, "last without a line end"},
                {0, "no line"},
                {9, "beyond the text"}});
    ShowFileDlg dialog(tables, file);
    auto* list = child<QListWidget>(dialog, "errors");
    const std::pair<int, const char*> cases[] = {
        {0, "Tür = 1;"}, {1, "second line"}, {2, "third"}, {3, "last line"}};
    for (const auto& [row, line] : cases) {
        // Changing the current row is what makes the dialog select, so no click is needed.
        list->setCurrentRow(row);
        EXPECT_EQ(selected(dialog), line) << "row " << row;
    }
    // Neither a record without a line nor a line the text lacks moves the selection.
    list->setCurrentRow(1);
    list->setCurrentRow(4);
    EXPECT_EQ(selected(dialog), "second line");
    list->setCurrentRow(5);
    EXPECT_EQ(selected(dialog), "second line");
}

} // namespace
} // namespace tarvek
