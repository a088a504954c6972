// The main window as it is used all day: the demo opening its own description file, the
// keys of menus and labels, the filter field, find, the status figures, the cells of frames that
// never came, ports that fail to open, and captures looked at offline.
#include "main_window_fixture.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <map>

#include "app/demo_profile.h"
#include "app/port_setup.h"
#include "device/open_device.h"
#include "gui/capture_open.h"
#include "gui/detail_pane.h"
#include "gui/diag_dlg.h"
#include "gui/filter_bar.h"
#include "gui/find_bar.h"
#include "gui/lin_bus_test.h"
#include "gui/monitor_list_box.h"
#include "gui/plot_window.h"
#include "gui/replay_dlg.h"
#include "gui/signal_view_model.h"
#include "gui/simulate_dlg.h"
#include "gui/window_start.h"
#include "monitor/row_texts.h"

namespace {

using namespace tarvek::test;
using tarvek::LinFrameRecord;

constexpr const char* quiet = "[Port parameters]\nShow welcome dialog on start up=1\n";

class DailyWindowTest : public MainWindowTest {};

// The Alt letter of a text ("Save &As" gives 'a'), or 0; "&&" is a plain "&".
QChar mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

// Each letter once among `texts`; the clashes named otherwise.
std::string clashes(const QStringList& texts) {
    std::map<QChar, QStringList> by_letter;
    for (const QString& text : texts)
        if (const QChar letter = mnemonic(text); !letter.isNull()) by_letter[letter] << text;
    std::string out;
    for (const auto& [letter, owners] : by_letter)
        if (owners.size() > 1) out += owners.join(" / ").toStdString() + "; ";
    return out;
}

void expect_no_clash_in(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        texts << action->text();
        if (action->menu()) expect_no_clash_in(action->menu());
    }
    EXPECT_EQ(clashes(texts), "") << menu->title().toStdString();
}

TEST_F(DailyWindowTest, DemoOpensTheDescriptionFileItsBusIsMadeFrom) {
    std::string error;
    const auto demo =
        tarvek::prepare_demo({fs::path(TARVEK_SOURCE_DIR) / "examples"}, "demo.ldf", dir, error);
    ASSERT_TRUE(demo) << error;
    profile = std::make_unique<tarvek::Profile>(demo->profile.string());
    window = std::make_unique<CTarvekDlg>(*profile, tarvek::standard_device_opener());
    window->set_message_presenter([this](const QString& text) { messages << text; });
    window->initialise();
    open_start_files(*window, tarvek::demo_options(tarvek::parse_app_options({"--demo"}), *demo));

    EXPECT_TRUE(window->decoding().has_file());
    EXPECT_EQ(window->windowTitle(), "Tarvek - demo.ldf");
    EXPECT_GT(window->signal_model()->rowCount(), 0);
    // The simulated master's frames come named, the signal view and the plot have their file.
    QTRY_VERIFY_WITH_TIMEOUT(window->log_model()->rowCount() >= 3, 10000);
    window->sync_views();
    const int frame_column = static_cast<int>(tarvek::view_columns().size());
    bool named = false;
    for (int r = 0; r < window->log_model()->rowCount(); ++r)
        named = named || !window->log_model()->index(r, frame_column).data().toString().isEmpty();
    EXPECT_TRUE(named);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // A file named on the command line wins over the demo's own.
    EXPECT_EQ(
        tarvek::demo_options(tarvek::parse_app_options({"--demo", "--ldf", "x.ldf"}), *demo).ldf,
        "x.ldf");
    window.reset();
    fs::remove_all(demo->dir);
}

TEST_F(DailyWindowTest, MenusAndLabelsEachHaveTheirOwnAltLetter) {
    CTarvekDlg& w = start(quiet);
    // The menu bar and the labels of the window answer the same Alt letters.
    QStringList top;
    for (QAction* menu : w.menuBar()->actions()) {
        top << menu->text();
        EXPECT_FALSE(mnemonic(menu->text()).isNull()) << menu->text().toStdString();
        expect_no_clash_in(menu->menu());
    }
    for (QLabel* label : w.findChildren<QLabel*>())
        if (label->buddy()) top << label->text();
    EXPECT_EQ(clashes(top), "");
    EXPECT_TRUE(top.contains("F&ilter:"));
    for (const char* name : {"action_open_capture", "action_save_as", "action_record"})
        EXPECT_FALSE(mnemonic(action(name)->text()).isNull()) << name;
    EXPECT_FALSE(mnemonic(w.recent_menu()->title()).isNull());
}

TEST_F(DailyWindowTest, FilterFieldAppliesAfterAPauseOrOnEnterAndEscapeGivesTheKeysBack) {
    CTarvekDlg& w = start(quiet);
    for (std::uint8_t id : {0x10, 0x11, 0x10})
        w.transceiver()->queue().push(frame(id, {id}, 1000 * id));
    pump();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    QLineEdit* ids = w.filter_bar()->ids_edit();
    ASSERT_TRUE(ids->hasFocus());

    // Each key does not filter: the pause after the last one does.
    QTest::keyClicks(ids, "10");
    EXPECT_EQ(w.log_model()->rowCount(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(w.log_model()->rowCount(), 2, 5000);
    // Enter applies at once.
    QTest::keyClicks(ids, " 11");
    EXPECT_EQ(w.log_model()->rowCount(), 2);
    QTest::keyClick(ids, Qt::Key_Return);
    EXPECT_EQ(w.log_model()->rowCount(), 3);

    // Escape applies what is typed and hands the keys back: Space pauses, not types.
    ids->selectAll();
    QTest::keyClicks(ids, "11");
    QTest::keyClick(ids, Qt::Key_Escape);
    EXPECT_EQ(w.log_model()->rowCount(), 1);
    EXPECT_TRUE(w.log_view()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(w.paused());
    EXPECT_EQ(w.filter_bar()->ids_text(), "11");
}

TEST_F(DailyWindowTest, FindSelectsNextAndPreviousRowsAndEscapeGivesTheKeysBack) {
    CTarvekDlg& w = start(quiet);
    for (std::uint8_t id : {0x10, 0x11, 0x10, 0x12})
        w.transceiver()->queue().push(frame(id, {id, 0xa5}, 1000 * id));
    pump();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    FindBar* bar = w.find_bar();
    EXPECT_FALSE(bar->isVisible());
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(bar->text_edit()->hasFocus());
    const auto selected = [&w] { return w.log_view()->currentIndex().row(); };

    // Enter, F3 and the buttons go forward and back round the log; following stops.
    QTest::keyClicks(bar->text_edit(), "0x10");
    QTest::keyClick(bar->text_edit(), Qt::Key_Return);
    EXPECT_EQ(selected(), 0);
    EXPECT_FALSE(w.log_view()->following());
    QTest::keyClick(bar->text_edit(), Qt::Key_F3);
    EXPECT_EQ(selected(), 2);
    QTest::keyClick(bar->text_edit(), Qt::Key_F3);
    EXPECT_EQ(selected(), 0);
    QTest::keyClick(bar->text_edit(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(selected(), 2);
    bar->text_edit()->setText("bytes ?? a5");
    bar->next_button()->click();
    EXPECT_EQ(selected(), 3);
    bar->previous_button()->click();
    EXPECT_EQ(selected(), 2);
    EXPECT_TRUE(bar->note()->text().isEmpty());

    // The filter's rows are the ones searched.
    w.filter_bar()->ids_edit()->setText("11 12");
    QTest::keyClick(w.filter_bar()->ids_edit(), Qt::Key_Return);
    ASSERT_EQ(w.log_model()->rowCount(), 2);
    bar->text_edit()->setText("0x12");
    bar->next_button()->click();
    EXPECT_EQ(selected(), 1);

    // Nothing found, or a text that is no query, is said beside the field.
    bar->text_edit()->setText("0x10");
    bar->next_button()->click();
    EXPECT_EQ(bar->note()->text(), "not found");
    EXPECT_EQ(selected(), 1);
    bar->text_edit()->setText("Power");
    bar->next_button()->click();
    EXPECT_TRUE(bar->note()->text().contains("description file"))
        << bar->note()->text().toStdString();
    // With the file open its frame and signal names are found.
    w.set_file_shower([](const tarvek::RuntimeTables&, const tarvek::ldf::LDF&) {});
    ASSERT_TRUE(w.open_description_file(TARVEK_SOURCE_DIR "/examples/demo.ldf"));
    w.filter_bar()->ids_edit()->clear();
    QTest::keyClick(w.filter_bar()->ids_edit(), Qt::Key_Return);
    ASSERT_EQ(w.log_model()->rowCount(), 4);
    for (const char* name : {"BCM_Command", "WiperMode"}) {
        w.log_view()->setCurrentIndex(w.log_model()->index(3, 0));
        bar->text_edit()->setText(name);
        bar->previous_button()->click();
        EXPECT_EQ(selected(), 2) << name;
        EXPECT_TRUE(bar->note()->text().isEmpty()) << bar->note()->text().toStdString();
    }

    // Escape closes the bar: Space pauses, not types.
    bar->text_edit()->setFocus();
    QTest::keyClick(bar->text_edit(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(w.log_view()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(w.paused());
}

TEST_F(DailyWindowTest, StatusFiguresShowTheLastSecondOrADashWithoutABus) {
    const auto figures = [this] {
        for (int i = 0; i < CTarvekDlg::figure_ticks; ++i)
            window->refresh_views();
        return window->findChild<QLabel*>("figures_label")->text();
    };
    // A device that will not open: no bus, no figures.
    start(quiet, [](const tarvek::DeviceRequest&, const tarvek::MessageSink&) {
        return std::unique_ptr<tarvek::Device>();
    });
    EXPECT_EQ(figures().toStdString(), "-");
    window.reset();

    // A bus that falls silent: the figures fall to 0, they do not keep the last busy second.
    tarvek::ManualClock clock;
    profile = std::make_unique<tarvek::Profile>((dir / "tarvek.ini").string());
    window = std::make_unique<CTarvekDlg>(
        *profile,
        [this](const tarvek::DeviceRequest&, const tarvek::MessageSink&) {
            return std::make_unique<TrackedDevice>(devices);
        },
        clock);
    window->set_message_presenter([this](const QString& text) { messages << text; });
    window->initialise();
    for (int i = 0; i < 10; ++i)
        window->transceiver()->queue().push(frame(0x10, {1}, 100'000 * i));
    pump();
    clock.set(1'500'000);
    EXPECT_TRUE(figures().startsWith("10 frames/s")) << figures().toStdString();
    clock.set(3'000'000);
    EXPECT_TRUE(figures().startsWith("0 frames/s")) << figures().toStdString();
    window.reset(); // before the clock it reads goes
}

TEST_F(DailyWindowTest, CellsLeaveEmptyWhatNeverCameAndTheDetailNamesABadChecksum) {
    CTarvekDlg& w = start(quiet);
    w.set_file_shower([](const tarvek::RuntimeTables&, const tarvek::ldf::LDF&) {});
    ASSERT_TRUE(w.open_description_file(TARVEK_SOURCE_DIR "/examples/demo.ldf"));
    // A header nobody answered, one cut by a break after a byte, a response with a bad
    // checksum, a good one.
    LinFrameRecord silent = frame(0x20, {}, 1000);
    silent.data_length = 0;
    silent.data[0] = 0;
    silent.state = tarvek::FrameState::no_answer;
    LinFrameRecord cut = frame(0x20, {0x32}, 2000);
    cut.state = tarvek::FrameState::sync_break;
    LinFrameRecord bad = frame(0x20, {0x32, 0x01, 0x07}, 3000);
    bad.data[3] ^= 0xFF;
    bad.state = tarvek::FrameState::checksum;
    LinFrameRecord good = frame(0x20, {0x32, 0x01, 0x07}, 4000);
    good.checksum_model = tarvek::ChecksumModel::enhanced;
    for (const LinFrameRecord& r : {silent, cut, bad, good})
        w.transceiver()->queue().push(r);
    pump();
    ASSERT_EQ(w.log_model()->rowCount(), 4);
    EXPECT_EQ(log_text(0, "Checksum"), "");
    EXPECT_EQ(log_text(1, "Checksum"), "");
    EXPECT_EQ(log_text(2, "Checksum"), QString("%1 ").arg(bad.data[3], 2, 16, QChar('0')));
    EXPECT_FALSE(log_text(3, "Checksum").isEmpty());

    const auto title = [&w](int row) {
        w.log_view()->setCurrentIndex(w.log_model()->index(row, 0));
        return w.detail_pane()->title()->text().toStdString();
    };
    EXPECT_NE(title(2).find(tarvek::checksum_error_note), std::string::npos) << title(2);
    EXPECT_EQ(title(3), "0x20 DoorLeft_Status");
}

// Three frames of a capture, half a second apart, on its own clock (seconds from 12.0).
const char* capture_csv = "No.,Time,Port,State,Checksum model,Header,Data,Checksum\r\n"
                          "0,12.0,COM 1,,classic,00 55 50,01,fe\r\n"
                          "1,12.5,COM 1,,classic,00 55 11,02,fd\r\n"
                          "2,13.0,COM 1,,classic,00 55 92,03,fc\r\n";

TEST_F(DailyWindowTest, ACaptureIsShownOfflineAloneAndConnectGoesBackToANewLiveLog) {
    CTarvekDlg& w = start(quiet);
    put(dir / "bus.csv", capture_csv);
    const QString capture = QString::fromStdString((dir / "bus.csv").string());
    int asked = 0;
    CTarvekDlg::UnsavedAnswer answer;
    w.set_unsaved_asker([&] {
        ++asked;
        return answer;
    });
    for (std::uint8_t id : {0x20, 0x21})
        w.transceiver()->queue().push(frame(id, {id}, 29'000 * id));
    pump();
    ASSERT_TRUE(w.log_unsaved());

    // Cancel keeps the live log and the bus.
    EXPECT_FALSE(w.open_capture(capture));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(w.bus_connected());
    EXPECT_EQ(w.log_model()->rowCount(), 2);

    // Save writes the live log first, then the capture is shown alone with its own times.
    answer = {CTarvekDlg::UnsavedChoice::save, QString::fromStdString((dir / "live.csv").string())};
    CaptureOpen* open = w.open_capture(capture);
    ASSERT_TRUE(open);
    EXPECT_EQ(asked, 2);
    EXPECT_NE(slurp(dir / "live.csv").find("00 55 20"), std::string::npos);
    while (open->step()) {
    }
    w.sync_views();
    EXPECT_TRUE(w.offline());
    EXPECT_FALSE(w.transceiver());
    EXPECT_EQ(devices.destroyed, 1); // the port is closed while the capture is shown
    ASSERT_EQ(w.log_model()->rowCount(), 3);
    EXPECT_EQ(log_text(0, "Time").trimmed(), "0.000000");
    EXPECT_EQ(log_text(1, "Time").trimmed(), "0.500000");
    EXPECT_EQ(log_text(2, "Time").trimmed(), "1.000000");
    EXPECT_EQ(log_text(0, "Header"), "00 55 50 ");
    EXPECT_EQ(w.findChild<QLabel*>("port_label")->text(), "offline: " + capture);
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty()); // nothing covers it
    EXPECT_EQ(w.findChild<QLabel*>("port_label")->toolTip().toStdString(),
              "3 records from " + (dir / "bus.csv").string());
    for (int i = 0; i < CTarvekDlg::figure_ticks; ++i)
        w.refresh_views();
    EXPECT_EQ(w.findChild<QLabel*>("figures_label")->text().toStdString(), "-");
    EXPECT_EQ(action("action_connect")->text(), "Co&nnect");
    ASSERT_EQ(w.recent_capture_menu()->actions().size(), 1);
    EXPECT_EQ(w.recent_capture_menu()->actions()[0]->text(), capture);
    EXPECT_EQ(action("action_open_capture")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));

    // Connect: a new live log on the profile's port; a capture is no log to offer for saving.
    action("action_connect")->trigger();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(w.offline());
    ASSERT_TRUE(w.transceiver());
    EXPECT_EQ(w.log_model()->rowCount(), 0);
    EXPECT_FALSE(w.findChild<QLabel*>("port_label")->text().startsWith("offline"));
    EXPECT_EQ(action("action_connect")->text(), "Disco&nnect");
    w.transceiver()->queue().push(frame(0x22, {1}, 1000));
    pump();
    ASSERT_EQ(w.log_model()->rowCount(), 1);
    EXPECT_EQ(log_text(0, "Time").trimmed(), "0.000000");

    // Disconnect lets the bus go and keeps the log; a later capture offers it (Discard).
    action("action_connect")->trigger();
    EXPECT_FALSE(w.transceiver());
    EXPECT_EQ(w.log_model()->rowCount(), 1);
    answer = {CTarvekDlg::UnsavedChoice::discard, {}};
    ASSERT_TRUE(w.open_capture(capture));
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(DailyWindowTest, ACaptureNamedAtStartUpIsShownWithoutOpeningTheBus) {
    put(dir / "bus.csv", capture_csv);
    put(dir / "tarvek.ini", quiet);
    profile = std::make_unique<tarvek::Profile>((dir / "tarvek.ini").string());
    window = std::make_unique<CTarvekDlg>(
        *profile, [this](const tarvek::DeviceRequest& request, const tarvek::MessageSink&) {
            devices.requests.push_back(request);
            return std::make_unique<TrackedDevice>(devices);
        });
    window->set_message_presenter([this](const QString& text) { messages << text; });
    open_start_files(*window, tarvek::parse_app_options({"--capture", (dir / "bus.csv").string()}));
    window->initialise();
    EXPECT_TRUE(window->offline());
    EXPECT_TRUE(devices.requests.empty());
    QTRY_COMPARE_WITH_TIMEOUT(window->monitor().log().size(), std::size_t{3}, 5000);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(DailyWindowTest, APortThatFailsToOpenSaysWhatToDoAndTheWorkingOneStays) {
    CTarvekDlg& w =
        start(std::string(quiet) + "[Devices]\nCOM1=virtual\n", tarvek::standard_device_opener());
    ASSERT_TRUE(w.bus_connected());
    const std::string before = slurp(dir / "tarvek.ini");

    tarvek::PortSetup setup(w);
    setup.initialise();
    tarvek::PortSetupControls controls = setup.controls();
    controls.device = "/dev/tarvek-no-such-adapter";
    setup.set_controls(controls);
    QStringList shown;
    EXPECT_FALSE(setup.accept([&shown](std::string_view text) {
        shown << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }));
    QCoreApplication::processEvents();
    // One message, in the dialog: the reason, what to do, and no pointer to the dialog that
    // is open already.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].toStdString(),
              "CreateFile Invalid Handle value\n"
              "/dev/tarvek-no-such-adapter: No such file or directory\n"
              "Plug in the adapter, or choose another device.\n"
              "Could not open communication port 'COM1'\n"
              "Choose another device or settings, or Cancel: the port that worked stays open.");
    // The bus that worked is back and the profile still names it.
    EXPECT_TRUE(w.bus_connected());
    EXPECT_EQ(w.transceiver()->settings().device, "virtual");
    EXPECT_EQ(slurp(dir / "tarvek.ini"), before);

    // A port that opens is kept.
    controls.device = "virtual:" TARVEK_SOURCE_DIR "/examples/demo.ldf";
    setup.set_controls(controls);
    EXPECT_TRUE(setup.accept({}));
    EXPECT_TRUE(w.bus_connected());
    EXPECT_NE(slurp(dir / "tarvek.ini").find("COM1=virtual:" TARVEK_SOURCE_DIR), std::string::npos);
}

TEST_F(DailyWindowTest, ToolsAreNonModalOneEachAndTheLogGoesOnBesideThem) {
    CTarvekDlg& w = start(quiet);
    put(dir / "bus.csv", capture_csv);
    w.show();
    QDialog* tools[] = {w.open_test(), w.open_diagnostics(),
                        w.open_simulate(TARVEK_SOURCE_DIR "/examples/demo.ldf"),
                        w.open_replay(QString::fromStdString((dir / "bus.csv").string()))};
    for (QDialog* tool : tools) {
        ASSERT_TRUE(tool);
        EXPECT_TRUE(tool->isVisible()) << tool->objectName().toStdString();
        EXPECT_FALSE(tool->isModal()) << tool->objectName().toStdString();
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Asked again, each raises the one that is open.
    action("action_test")->trigger();
    action("action_diagnostics")->trigger();
    EXPECT_EQ(w.open_test(), tools[0]);
    EXPECT_EQ(w.open_simulate("other.ldf"), tools[2]);
    EXPECT_EQ(w.findChildren<LinBusTest*>().size(), 1);
    EXPECT_EQ(w.findChildren<DiagDlg*>().size(), 1);

    // The log and Pause go on beside them.
    w.transceiver()->queue().push(frame(0x10, {1}, 1000));
    pump();
    EXPECT_EQ(w.log_model()->rowCount(), 1);
    action("action_pause")->trigger();
    EXPECT_TRUE(w.paused());
    action("action_pause")->trigger();

    // A request under way when the bus is let go is cancelled before the port closes.
    auto* diag = static_cast<DiagDlg*>(tools[1]);
    diag->findChild<QLineEdit*>("nad_edit")->setText("0x20");
    QComboBox* service = diag->findChild<QComboBox*>("service_combo");
    service->setCurrentIndex(service->findData("read-id"));
    diag->findChild<QLineEdit*>("params_edit")->setText("0");
    QTest::mouseClick(diag->findChild<QPushButton*>("send_button"), Qt::LeftButton);
    ASSERT_TRUE(diag->busy());
    action("action_connect")->trigger(); // Disconnect
    EXPECT_FALSE(diag->busy());
    EXPECT_EQ(diag->findChild<QLabel*>("result_label")->text(),
              "The bus was let go: the request was cancelled.");

    // Closing a tool ends it; the window's close ends the rest first.
    tools[0]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.findChildren<LinBusTest*>().isEmpty());
    window.reset();
}

} // namespace
