#include "main_window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <thread>

#include "gui/monitor_list_box.h"

namespace {

using namespace tarvek::test;
namespace fs = std::filesystem;
using tarvek::LinFrameRecord;

TEST_F(MainWindowTest, EmptyProfileStartsOnTheDefaultsWritesThemAndShowsAbout) {
    CTarvekDlg& w = start();
    EXPECT_EQ(w.windowTitle(), "Tarvek");
    const tarvek::PortSettings& s = w.main_settings();
    EXPECT_EQ(s.port_name, "COM1");
    EXPECT_EQ(s.baud_rate, 19200u);
    EXPECT_EQ(s.break_bits, 13u);
    EXPECT_EQ(s.delimiter_bits, 1u);
    ASSERT_EQ(devices.requests.size(), 1u);
    EXPECT_EQ(devices.requests[0].port_name, "COM1");
    EXPECT_EQ(devices.requests[0].line.baud_rate, 19200u);
    ASSERT_TRUE(w.transceiver());
    EXPECT_TRUE(w.transceiver()->port_open());
    EXPECT_TRUE(w.monitor_running());
    EXPECT_EQ(about_opened, 1); // welcome flag 0
    const std::string ini = slurp(dir / "tarvek.ini");
    for (const char* line : {"Port=COM1\n", "Baudrate=19200\n", "Length in Bit of SyncBreak=13\n",
                             "Length in Bit of SyncBreakDelimiter=1\n"})
        EXPECT_NE(ini.find(line), std::string::npos) << ini;
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(MainWindowTest, SeventhPortFallsBackToCom1At19200AndTheWelcomeFlagKeepsAboutAway) {
    CTarvekDlg& w = start("[Port parameters]\nPort=COM7\nBaudrate=9600\n"
                          "Show welcome dialog on start up=1\n");
    EXPECT_EQ(w.main_settings().port_name, "COM1");
    EXPECT_EQ(w.main_settings().port_number, 1);
    ASSERT_EQ(devices.requests.size(), 1u);
    EXPECT_EQ(devices.requests[0].port_name, "COM1");
    EXPECT_EQ(devices.requests[0].line.baud_rate, 19200u);
    EXPECT_EQ(about_opened, 0);
    // The menu still opens it, from both items.
    action("action_about")->trigger();
    action("action_info")->trigger();
    EXPECT_EQ(about_opened, 2);
}

TEST_F(MainWindowTest, TableTwiceShowsTheLogAgain) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n");
    QAction* table = action("action_table");
    ASSERT_TRUE(table);
    EXPECT_FALSE(w.log_view()->isHidden());
    EXPECT_TRUE(w.table_view()->isHidden());
    table->trigger();
    EXPECT_TRUE(w.table_shown());
    EXPECT_TRUE(w.log_view()->isHidden());
    EXPECT_FALSE(w.table_view()->isHidden());
    table->trigger();
    EXPECT_FALSE(w.table_shown());
    EXPECT_FALSE(w.log_view()->isHidden());
    EXPECT_TRUE(w.table_view()->isHidden());
}

TEST_F(MainWindowTest, ThreeFramesOfOneIdentifierFromThePortGiveThreeLogRowsAndOneTableRow) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n");
    ASSERT_TRUE(devices.last);
    const std::uint8_t pid = tarvek::protected_id(0x31);
    for (std::uint8_t n = 0; n < 3; ++n) {
        std::vector<std::uint8_t> data = {n, 2, 3, 4, 5, 6, 7, 8};
        std::vector<tarvek::RxByte> bytes = {{0x00, tarvek::line_error::brk}, {0x55, 0}, {pid, 0}};
        for (auto b : data)
            bytes.push_back({b, 0});
        bytes.push_back({tarvek::enhanced_checksum(pid, data), 0});
        devices.last->feed(bytes);
    }
    // The 5 ms timer shows them.
    QTRY_COMPARE_WITH_TIMEOUT(w.log_model()->rowCount(), 3, 5000);
    EXPECT_EQ(w.table_model()->rowCount(), 1);
    EXPECT_EQ(log_text(0, "Time"), "   0.000000");
    EXPECT_EQ(log_text(2, "No."), "2");
    EXPECT_EQ(log_text(2, "Data"), "02 02 03 04 05 06 07 08 ");
    EXPECT_EQ(log_text(2, "Checksum model"), "enhanced");
    EXPECT_EQ(log_text(2, "ID"), "0x31");
    EXPECT_EQ(table_text(0, "Data"), "02 02 03 04 05 06 07 08 ");
    EXPECT_EQ(table_text(0, "No."), "0");
}

TEST_F(MainWindowTest, FirstRecordShowsZeroEvenAfterWaitingInTheQueue) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n");
    const std::int64_t long_ago = tarvek::SteadyClock::instance().now() - 5'000'000'000;
    w.transceiver()->queue().push(frame(0x10, {1}, long_ago));
    w.transceiver()->queue().push(frame(0x11, {1}, long_ago + 250'000'000));
    pump();
    ASSERT_EQ(w.log_model()->rowCount(), 2);
    EXPECT_EQ(log_text(0, "Time"), "   0.000000");
    EXPECT_EQ(log_text(1, "Time"), "   0.250000");
}

TEST_F(MainWindowTest, ABusLetGoShowsWhatItQueuedAndTheNextOneIsDrained) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n");
    // The window lets its transceiver go (disconnected, or Setup Port): what that had queued
    // is shown, not lost.
    w.transceiver()->queue().push(frame(0x10, {1}, 0));
    w.set_transceiver(nullptr);
    pump();
    EXPECT_EQ(w.log_model()->rowCount(), 1);
    EXPECT_EQ(w.transceiver(), nullptr);
    // The bus given back, its frames come again.
    w.set_transceiver(w.make_transceiver(w.main_settings()));
    ASSERT_NE(w.transceiver(), nullptr);
    w.transceiver()->queue().push(frame(0x11, {1}, 0));
    pump();
    EXPECT_EQ(w.log_model()->rowCount(), 2);
}

TEST_F(MainWindowTest, ClearWindowEmptiesBothViewsAndTheTimeBase) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n");
    w.transceiver()->queue().push(frame(0x10, {1}, 1'000'000'000));
    w.transceiver()->queue().push(frame(0x11, {1}, 2'000'000'000));
    pump();
    action("action_clear_window")->trigger();
    EXPECT_EQ(w.log_model()->rowCount(), 0);
    EXPECT_EQ(w.table_model()->rowCount(), 0);
    w.transceiver()->queue().push(frame(0x11, {1}, 3'000'000'000));
    pump();
    EXPECT_EQ(log_text(0, "No."), "0");
    EXPECT_EQ(log_text(0, "Time"), "   0.000000");
    EXPECT_EQ(log_text(0, "Delta"), "");
    EXPECT_EQ(table_text(0, "No."), "0");
}

TEST_F(MainWindowTest, SaveLogWritesCsvAndAnUnwritablePathIsToldAndHarmless) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n");
    w.transceiver()->queue().push(frame(0x10, {0xAB}, 0));
    pump();
    EXPECT_TRUE(w.save_log(QString::fromStdString((dir / "log.csv").string())));
    const std::string csv = slurp(dir / "log.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n') + 1),
              "No.,Time,Port,State,Checksum model,Header,Data,Checksum\r\n");
    EXPECT_NE(csv.find("0,0.000000,COM 1,,classic,00 55 50,ab,54\r\n"), std::string::npos) << csv;

    EXPECT_FALSE(w.save_log(QString::fromStdString((dir / "no" / "log.pcapng").string())));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Could not save the log")) << messages[0].toStdString();
    w.transceiver()->queue().push(frame(0x10, {0xAC}, 1));
    pump();
    EXPECT_EQ(w.log_model()->rowCount(), 2);
}

TEST_F(MainWindowTest, MessageFromTheReceiveThreadIsShownOnTheWindowThread) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n");
    QThread* shown_on = nullptr;
    w.set_message_presenter([&](const QString& text) {
        messages << text;
        shown_on = QThread::currentThread();
    });
    const tarvek::MessageSink sink = w.message_sink();
    std::thread([&] { sink("port lost"); }).join();
    QTRY_COMPARE(messages.size(), 1);
    EXPECT_EQ(messages[0], "port lost");
    EXPECT_EQ(shown_on, w.thread());
}

TEST_F(MainWindowTest, CloseDestroysTheTransceiverAndClosesThePort) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n");
    w.show();
    EXPECT_EQ(devices.destroyed, 0);
    action("action_exit")->trigger();
    EXPECT_EQ(w.transceiver(), nullptr);
    EXPECT_EQ(devices.destroyed, 1);
    EXPECT_FALSE(w.monitor_running());
}

TEST_F(MainWindowTest, ReplacingTheTransceiverShowsWhatTheOldOneStillQueued) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n");
    w.transceiver()->queue().push(frame(0x10, {1}, 0));
    tarvek::PortSettings next = w.main_settings();
    next.port_name = "COM2";
    next.port_number = 2;
    w.set_transceiver(w.make_transceiver(next));
    w.sync_views();
    EXPECT_EQ(w.log_model()->rowCount(), 1);
    EXPECT_EQ(devices.destroyed, 1);
    ASSERT_EQ(devices.requests.size(), 2u);
    EXPECT_EQ(devices.requests[1].port_name, "COM2");
}

TEST_F(MainWindowTest, IdentifierFilterLimitsTheViewsAndSaysWhatItHides) {
    CTarvekDlg& w = start("[Port parameters]\nID-Filter=10 3c zz\n"
                          "Show welcome dialog on start up=1\n");
    ASSERT_EQ(messages.size(), 1); // the item that is no identifier
    EXPECT_TRUE(messages[0].contains("'zz'"));
    w.transceiver()->queue().push(frame(0x10, {1}, 0));
    w.transceiver()->queue().push(frame(0x11, {1}, 1));
    w.transceiver()->queue().push(frame(0x3C, {1}, 2));
    pump();
    EXPECT_EQ(w.log_model()->rowCount(), 2);
    EXPECT_EQ(w.table_model()->rowCount(), 2);
    // The status comes with the next figures.
    QTRY_COMPARE(w.findChild<QLabel*>("filter_label")->text(),
                 QStringLiteral("ID-Filter: 10 3c, 1 frame hidden"));
}

// The run's slots reach the log from the wire as they happen; its trace must not add them again.
TEST_F(MainWindowTest, TraceRecordsOfTheScheduleRunAreCountedNotDoubled) {
    CTarvekDlg& w = start("[Port parameters]\nPort=COM4\nShow welcome dialog on start up=1\n");
    w.transceiver()->queue().push(frame(0x20, {1, 2, 3, 4}, 10));
    w.transceiver()->queue().push(frame(0x20, {1, 2, 3, 5}, 20));
    pump();
    w.trace_records().push_back(frame(0x20, {1, 2, 3, 4}, 10));
    w.trace_records().push_back(frame(0x20, {1, 2, 3, 5}, 20));
    w.show_trace_records();
    EXPECT_TRUE(w.trace_records().empty());
    EXPECT_EQ(w.log_model()->rowCount(), 2);
    EXPECT_EQ(w.monitor().log().size(), 2u);
    EXPECT_EQ(w.statusBar()->currentMessage(), "2 trace records of the schedule run");
}

TEST_F(MainWindowTest, MenuCommandsCarryTheirTexts) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n");
    const struct {
        const char* name;
        const char* text;
        bool enabled;
    } items[] = {
        {"action_save_as", "Save &As", true},
        {"action_exit", "E&xit", true},
        {"action_clear_window", "Clear Window", true},
        {"action_table", "Table", true},
        {"action_view", "&View", true},
        {"action_run", "&Run", true},
        {"action_setup_port", "&Setup Port", true},
        {"action_test", "&Test", true},
        {"action_diagnostics", "Diagnostics...", true},
        {"action_about", "&About", true},
        {"action_info",
         "Inf&o \xc3\xbc"
         "ber Busmonitor...",
         true},
    };
    for (const auto& item : items) {
        QAction* a = action(item.name);
        ASSERT_TRUE(a) << item.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(item.text)) << item.name;
        EXPECT_EQ(a->isEnabled(), item.enabled) << item.name;
    }
    EXPECT_EQ(w.setup_port_action(), action("action_setup_port"));
}

TEST_F(MainWindowTest, SetupPortAndTestOpenTheirDialogs) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n");
    QString seen;
    QTimer::singleShot(0, [&seen] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            seen = modal->windowTitle();
            static_cast<QDialog*>(modal)->reject();
        }
    });
    action("action_setup_port")->trigger();
    EXPECT_EQ(seen, "Serial Setup");
    // The tools open beside the log, without a modal loop.
    for (auto [name, caption] : {std::pair{"action_test", "LIN TestRoutines"},
                                 std::pair{"action_diagnostics", "Diagnostics"}}) {
        action(name)->trigger();
        QStringList shown;
        for (QDialog* dialog : w.findChildren<QDialog*>())
            if (dialog->isVisible() && !dialog->isModal()) shown << dialog->windowTitle();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(caption))) << name;
    }
}

TEST_F(MainWindowTest, RunCancelledInTheFileDialogGivesTheBusBack) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n");
    // Every modal window that comes up (the file dialog, then the refusal's box) is closed.
    QStringList seen;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&seen] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                seen << box->text();
            else
                seen << modal->windowTitle();
            modal->reject();
        }
    });
    closer.start(10);
    action("action_run")->trigger();
    closer.stop();
    ASSERT_EQ(seen.size(), 2) << seen.join(" | ").toStdString();
    EXPECT_EQ(seen[1], QStringLiteral("Errors - no 'description-file' running"));
    ASSERT_NE(w.transceiver(), nullptr);
    EXPECT_TRUE(w.transceiver()->port_open());
    EXPECT_TRUE(w.monitor_running());
}

TEST_F(MainWindowTest, RunTakesTheOpenDescriptionFileWithoutAsking) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n");
    ASSERT_TRUE(
        w.open_description_file(QString::fromUtf8(TARVEK_SOURCE_DIR) + "/examples/demo.ldf"));
    QStringList seen;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&seen] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            seen << modal->windowTitle();
            modal->reject();
        }
    });
    closer.start(10);
    action("action_run")->trigger();
    closer.stop();
    // The file's overview, then the run: no file dialog between.
    EXPECT_FALSE(seen.contains("Open")) << seen.join(" | ").toStdString();
    EXPECT_TRUE(seen.contains("LIN description file Monitor")) << seen.join(" | ").toStdString();
    ASSERT_NE(w.transceiver(), nullptr);
    EXPECT_TRUE(w.transceiver()->port_open());
}

TEST_F(MainWindowTest, TheRealAboutDialogOpensFromTheMenu) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n");
    w.set_about_opener({});
    QString title;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            title = modal->windowTitle();
            modal->close();
        }
    });
    closer.start();
    action("action_about")->trigger();
    EXPECT_TRUE(title.contains("Tarvek")) << title.toStdString();
}

} // namespace
