// The main window as a daily analyzer: follow and stay on scroll, pause, filter, copy,
// record, the keys and the remembered state, fed through the virtual bus and the queue.
#include "main_window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>

#include "device/open_device.h"
#include "gui/filter_bar.h"
#include "gui/monitor_list_box.h"
#include "gui/recorder.h"

namespace {

using namespace tarvek::test;
using tarvek::LinFrameRecord;

constexpr const char* quiet = "[Port parameters]\nShow welcome dialog on start up=1\n";

class MonitorWindowTest : public MainWindowTest {
  protected:
    // The demo cluster on the virtual bus: its simulated master runs the first schedule.
    CTarvekDlg& start_on_demo_bus(const std::string& extra = "") {
        const std::string ldf = std::string(TARVEK_SOURCE_DIR) + "/examples/demo.ldf";
        CTarvekDlg& w =
            start(std::string(quiet) + extra + "[Devices]\nCOM1=virtual:" + ldf + "?master\n",
                  tarvek::standard_device_opener());
        w.resize(900, 400);
        w.show();
        return w;
    }
    QString label(const char* name) const { return window->findChild<QLabel*>(name)->text(); }
    monitor_List_box& log_view() const { return *window->log_view(); }
    QScrollBar& log_bar() const { return *window->log_view()->verticalScrollBar(); }
    // Frames whose rows already fill more than the view.
    void wait_for_rows(int rows) {
        QTRY_VERIFY_WITH_TIMEOUT(window->log_model()->rowCount() >= rows, 10000);
    }
    void push(std::uint8_t id, std::int64_t stamp,
              tarvek::FrameState state = tarvek::FrameState::ok) {
        LinFrameRecord r = frame(id, {1, 2}, stamp);
        r.state = state;
        window->transceiver()->queue().push(r);
    }
    QString row_id(int row) const {
        return window->log_model()->index(row, tarvek::view_column_index("ID")).data().toString();
    }
    QString top_row_number() const {
        return log_view().indexAt(QPoint(2, 2)).siblingAtColumn(0).data().toString();
    }
};

TEST_F(MonitorWindowTest, FollowsAtTheBottomStaysWhenScrolledUpAndEndFollowsAgain) {
    CTarvekDlg& w = start_on_demo_bus();
    wait_for_rows(60);
    QTRY_COMPARE(log_bar().value(), log_bar().maximum()); // following
    EXPECT_GT(log_bar().maximum(), 0);

    log_bar().setValue(5); // the user scrolls up
    const QString top = top_row_number();
    EXPECT_EQ(top, "5");
    const int rows = w.log_model()->rowCount();
    QTRY_VERIFY_WITH_TIMEOUT(w.log_model()->rowCount() >= rows + 10, 10000);
    EXPECT_EQ(log_bar().value(), 5);
    EXPECT_EQ(top_row_number(), top);
    EXPECT_FALSE(log_view().following());
    QTRY_VERIFY(label("new_rows_label").endsWith(" new"));
    EXPECT_GE(log_view().new_rows(), 10);

    // A row can be selected and stays selected while rows keep coming.
    log_view().selectRow(6);
    const int more = w.log_model()->rowCount();
    QTRY_VERIFY_WITH_TIMEOUT(w.log_model()->rowCount() >= more + 5, 10000);
    EXPECT_EQ(log_bar().value(), 5);
    ASSERT_EQ(log_view().selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(log_view().selectionModel()->selectedRows()[0].row(), 6);

    QTest::keyClick(&log_view(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(log_view().following());
    EXPECT_EQ(label("new_rows_label"), "");
    const int at_end = w.log_model()->rowCount();
    QTRY_VERIFY_WITH_TIMEOUT(w.log_model()->rowCount() >= at_end + 5, 10000);
    EXPECT_EQ(log_bar().value(), log_bar().maximum());
}

TEST_F(MonitorWindowTest, PauseFreezesTheViewWhileCaptureAndRecordingGoOn) {
    CTarvekDlg& w = start_on_demo_bus();
    wait_for_rows(5);
    const fs::path file = dir / "paused.csv";
    ASSERT_TRUE(w.start_recording(QString::fromStdString(file.string())));
    const std::size_t before_recording = w.monitor().log().size();
    QTest::keyClick(&log_view(), Qt::Key_Space); // the pause key reaches the window
    ASSERT_TRUE(w.paused());
    EXPECT_TRUE(label("state_label").startsWith("Paused")) << label("state_label").toStdString();
    const int frozen = w.log_model()->rowCount();
    const std::size_t held = w.monitor().log().size();
    QTRY_VERIFY_WITH_TIMEOUT(w.monitor().log().size() >= held + 20, 10000);
    EXPECT_EQ(w.log_model()->rowCount(), frozen);
    EXPECT_GE(w.recorder().written(), 20u);

    QTest::keyClick(&log_view(), Qt::Key_Space);
    EXPECT_FALSE(w.paused());
    // Resuming shows at once what came meanwhile.
    EXPECT_EQ(static_cast<std::size_t>(w.log_model()->rowCount()), w.monitor().log().size());
    w.stop_recording();
    // Everything that came after the start went into the file, paused or not.
    EXPECT_EQ(w.recorder().written(), w.monitor().log().size() - before_recording);
}

TEST_F(MonitorWindowTest, FilterBarAppliesOnEnterAndWritesTheIdentifiersBack) {
    CTarvekDlg& w = start_on_demo_bus();
    wait_for_rows(20);
    QLineEdit* ids = w.filter_bar()->ids_edit();
    QTest::keyClicks(ids, "10");
    QTest::keyClick(ids, Qt::Key_Return);
    const int rows = w.log_model()->rowCount();
    ASSERT_GT(rows, 2); // the frames of 0x10 held from before the filter are shown at once
    for (int row = 0; row < rows; ++row)
        ASSERT_EQ(row_id(row), "0x10") << row;
    EXPECT_TRUE(label("filter_label").startsWith("ID-Filter: 10,"))
        << label("filter_label").toStdString();
    // New frames pass the same filter.
    QTRY_VERIFY_WITH_TIMEOUT(w.log_model()->rowCount() > rows + 2, 10000);
    EXPECT_EQ(row_id(w.log_model()->rowCount() - 1), "0x10");
    EXPECT_NE(slurp(dir / "tarvek.ini").find("ID-Filter=10\n"), std::string::npos);

    ids->clear();
    QTest::keyClick(ids, Qt::Key_Return);
    EXPECT_EQ(static_cast<std::size_t>(w.log_model()->rowCount()), w.monitor().log().size());
    EXPECT_EQ(label("filter_label"), "");
}

TEST_F(MonitorWindowTest, ErrorsOnlyShowsEveryStateButOkInTheirColour) {
    CTarvekDlg& w = start(quiet);
    push(0x10, 1);
    push(0x11, 2, tarvek::FrameState::checksum);
    push(0x12, 3);
    push(0x13, 4, tarvek::FrameState::no_answer);
    pump();
    const QModelIndex ok = w.log_model()->index(0, 0);
    const QModelIndex bad = w.log_model()->index(1, 0);
    EXPECT_FALSE(ok.data(Qt::BackgroundRole).isValid());
    EXPECT_TRUE(bad.data(Qt::BackgroundRole).value<QColor>().isValid());

    w.filter_bar()->states_box()->setCurrentIndex(1);
    ASSERT_EQ(w.log_model()->rowCount(), 2);
    EXPECT_EQ(row_id(0), "0x11");
    EXPECT_EQ(row_id(1), "0x13");
    EXPECT_EQ(log_text(1, "No."), "3");
    EXPECT_EQ(label("filter_label"), "errors only, 2 frames hidden");
    // A state filter is no identifier filter: the profile's key stays as it was.
    EXPECT_EQ(slurp(dir / "tarvek.ini").find("ID-Filter"), std::string::npos);
}

TEST_F(MonitorWindowTest, CtrlCCopiesTheSelectedRowsWithTheHeaderLine) {
    CTarvekDlg& w = start(quiet);
    for (std::uint8_t i = 0; i < 4; ++i)
        push(0x20 + i, i * 1'000'000);
    pump();
    log_view().selectionModel()->select(w.log_model()->index(2, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    log_view().selectionModel()->select(w.log_model()->index(1, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QApplication::clipboard()->clear();
    QTest::keyClick(&log_view(), Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split('\n');
    ASSERT_EQ(lines.size(), 4) << QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(lines[0],
              "No.\tTime\tDelta\tPort\tState\tChecksum model\tID\tHeader\tData\tChecksum");
    EXPECT_EQ(lines[1], "1\t0.001000\t\tCOM 1\t\tclassic\t0x21\t00 55 61\t01 02\tfc");
    EXPECT_TRUE(lines[2].startsWith("2\t0.002000\t")) << lines[2].toStdString();
    EXPECT_EQ(lines[3], "");
}

std::size_t pcapng_packets(const std::string& bytes) {
    // Blocks end with their own length: a truncated file does not add up.
    std::size_t at = 0;
    std::size_t packets = 0;
    while (at + 12 <= bytes.size()) {
        std::uint32_t type = 0;
        std::uint32_t length = 0;
        std::memcpy(&type, bytes.data() + at, 4);
        std::memcpy(&length, bytes.data() + at + 4, 4);
        if (length < 12 || at + length > bytes.size()) return 0;
        if (type == 6) ++packets;
        at += length;
    }
    return at == bytes.size() ? packets : 0;
}

TEST_F(MonitorWindowTest, RecordWritesFramesAsTheyComeAndExitClosesTheFileComplete) {
    CTarvekDlg& w = start_on_demo_bus();
    wait_for_rows(3);
    const fs::path file = dir / "trace.pcapng";
    ASSERT_TRUE(w.start_recording(QString::fromStdString(file.string())));
    EXPECT_FALSE(action("action_record")->isEnabled());
    EXPECT_TRUE(action("action_stop_recording")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(w.recorder().written() >= 30, 10000);
    EXPECT_TRUE(label("state_label").startsWith("Recording "))
        << label("state_label").toStdString();
    action("action_exit")->trigger();
    const std::uint64_t written = w.recorder().written();
    EXPECT_FALSE(w.recorder().active());
    EXPECT_EQ(pcapng_packets(slurp(file)), written);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(MonitorWindowTest, RecordToCsvAndAFileThatCannotBeWrittenIsTold) {
    CTarvekDlg& w = start(quiet);
    EXPECT_FALSE(w.start_recording(QString::fromStdString((dir / "no" / "x.csv").string())));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Could not record: cannot write"))
        << messages[0].toStdString();
    EXPECT_TRUE(action("action_record")->isEnabled());

    push(0x10, 5); // queued before the recording starts: not in the file
    const fs::path file = dir / "trace.csv";
    ASSERT_TRUE(w.start_recording(QString::fromStdString(file.string())));
    push(0x11, 1'000'000'005);
    push(0x12, 1'500'000'005);
    pump();
    action("action_stop_recording")->trigger();
    EXPECT_EQ(slurp(file), "No.,Time,Port,State,Checksum model,Header,Data,Checksum\r\n"
                           "0,0.000000,COM 1,,classic,00 55 11,01 02,fc\r\n"
                           "1,0.500000,COM 1,,classic,00 55 92,01 02,fc\r\n");
    EXPECT_EQ(w.monitor().log().size(), 3u);
}

// A disk that fills while recording: the recording stops with the reason, the log goes on.
TEST_F(MonitorWindowTest, ARecordingThatCannotBeWrittenStopsAndSaysWhy) {
    CTarvekDlg& w = start(quiet);
    ASSERT_TRUE(w.start_recording(QStringLiteral("/dev/full")));
    for (int i = 0; i < 500; ++i)
        push(0x10, i);
    pump();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Recording stopped: writing '/dev/full' failed (disk full?)");
    EXPECT_FALSE(w.recorder().active());
    EXPECT_TRUE(action("action_record")->isEnabled());
    EXPECT_FALSE(action("action_stop_recording")->isEnabled());
    EXPECT_EQ(w.monitor().log().size(), 500u);
    EXPECT_EQ(w.log_model()->rowCount(), 500);
}

TEST_F(MonitorWindowTest, AFullLogDropsItsOldestBlockAndTheStatusSaysSo) {
    CTarvekDlg& w = start(std::string(quiet) + "[Tarvek]\nLog limit=8192\n");
    w.resize(900, 400);
    w.show();
    for (int i = 0; i < 8192; ++i)
        push(static_cast<std::uint8_t>(i % 4), i);
    pump();
    log_bar().setValue(5000); // looking at older rows when the drop comes
    const QString top = top_row_number();
    for (int i = 8192; i < 8200; ++i)
        push(static_cast<std::uint8_t>(i % 4), i);
    pump();
    EXPECT_EQ(w.monitor().log().size(), 8192u - 4096 + 8);
    EXPECT_EQ(w.log_model()->rowCount(), 8192 - 4096 + 8);
    EXPECT_EQ(log_text(0, "No."), "4096");
    EXPECT_EQ(top_row_number(), top);                  // the rows the user looks at stay in place
    for (int i = 0; i < CTarvekDlg::figure_ticks; ++i) // the figures come every few ticks
        w.refresh_views();
    EXPECT_EQ(label("store_label"), "4104 held, 4096 dropped, 0 lost");
}

TEST_F(MonitorWindowTest, ALogLimitBelowTheSmallestLogIsRaisedAndSaidOnce) {
    CTarvekDlg& w = start(std::string(quiet) + "[Tarvek]\nLog limit=100\n");
    EXPECT_EQ(w.monitor().log().capacity(), 8192u);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0],
              "Log limit=100 is below the 8192 records the log keeps at least: it keeps 8192");
    for (int i = 0; i < 200; ++i)
        push(0x10, i);
    pump();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(w.monitor().log().size(), 200u);
}

// A view paused for long: the core drops records the model still presents. Until the next
// sync those rows read empty; the sync then removes them and adds what came.
TEST(MonitorLogModelSync, RowsDroppedWhileNotSyncedAreRemovedThenTheNewAdded) {
    app();
    constexpr std::size_t chunk = tarvek::LogStore::chunk_records;
    tarvek::MonitorViews views(1000, 2 * chunk);
    MonitorLogModel model(views);
    for (std::size_t i = 0; i < 100; ++i)
        views.show(frame(0x10, {1}, static_cast<std::int64_t>(i)));
    EXPECT_EQ(model.sync().inserted, 100);
    for (std::size_t i = 100; i < 3 * chunk + 10; ++i)
        views.show(frame(0x10, {1}, static_cast<std::int64_t>(i)));
    ASSERT_EQ(model.rowCount(), 100);
    EXPECT_FALSE(model.index(0, 0).data().isValid()); // dropped, not yet synced
    const MonitorLogModel::Change change = model.sync();
    EXPECT_EQ(change.removed, 100);
    EXPECT_EQ(change.inserted, static_cast<int>(views.log().size()));
    ASSERT_EQ(model.rowCount(), static_cast<int>(views.log().size()));
    EXPECT_EQ(model.index(0, 0).data().toString().toStdString(),
              std::to_string(views.log().dropped()));
}

// A log at its limit drops a chunk now and then; each removal makes the view's header pass
// over all its rows, so the dropped chunks are removed together once they are a share of
// the rows, and until then read empty at the top.
TEST(MonitorLogModelSync, ChunksDroppedFromALongLogGoInFewRemovals) {
    app();
    constexpr std::size_t chunk = tarvek::LogStore::chunk_records;
    constexpr std::size_t capacity = 64 * chunk;
    tarvek::MonitorViews views(1000, capacity);
    MonitorLogModel model(views);
    int removals = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++removals; });
    std::int64_t stamp = 0;
    const auto feed = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i, ++stamp)
            views.show(frame(0x10, {1}, stamp));
    };
    feed(capacity);
    model.sync();
    feed(chunk); // the first chunk goes
    const MonitorLogModel::Change one = model.sync();
    EXPECT_EQ(one.removed, 0);
    EXPECT_EQ(one.inserted, static_cast<int>(chunk));
    EXPECT_FALSE(model.index(0, 0).data().isValid()); // dropped: reads empty
    const int first_held = static_cast<int>(views.log().dropped());
    EXPECT_EQ(model.index(first_held, 0).data().toString().toStdString(),
              std::to_string(views.log().dropped()));
    EXPECT_EQ(model.rowCount() - first_held, static_cast<int>(views.log().size()));

    // Ten times the capacity more, synced every thousand records as the window does.
    for (int batch = 0; batch < 10 * static_cast<int>(capacity) / 1000; ++batch) {
        feed(1000);
        const int before = model.rowCount();
        const MonitorLogModel::Change change = model.sync();
        EXPECT_EQ(model.rowCount(), before - change.removed + change.inserted);
        ASSERT_LE(model.rowCount(), static_cast<int>(capacity + capacity / 16 + 1000));
    }
    // A removal per sixteenth of the rows dropped, not one per chunk (640 chunks went).
    EXPECT_LE(removals, 10 * 16 + 2);
    EXPECT_GE(removals, 10 * 16 / 2);
    // The rows still shown are the held ones, in order, after the empty ones.
    const auto shown = model.log_row(model.rowCount() - 1);
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, views.log().size() - 1);
}

TEST_F(MonitorWindowTest, RecordsTheFullQueueRefusedAreCountedAsLost) {
    CTarvekDlg& w = start(quiet);
    tarvek::RecordQueue& queue = w.transceiver()->queue();
    const LinFrameRecord r = frame(0x10, {1}, 0);
    for (std::size_t i = 0; i < queue.capacity() + 3; ++i)
        queue.push(r);
    for (int i = 0; i < CTarvekDlg::figure_ticks; ++i)
        w.refresh_views();
    EXPECT_TRUE(label("store_label").endsWith(", 3 lost")) << label("store_label").toStdString();
    // A new transceiver keeps the count of the one before; Clear Window starts it again.
    w.set_transceiver(w.make_transceiver(w.main_settings()));
    EXPECT_EQ(w.lost_count(), 3u);
    action("action_clear_window")->trigger();
    EXPECT_EQ(w.lost_count(), 0u);
}

TEST_F(MonitorWindowTest, StandardKeysAndAnAltKeyForEveryMenu) {
    CTarvekDlg& w = start(quiet);
    const struct {
        const char* name;
        QKeySequence keys;
    } items[] = {
        {"action_save_as", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"action_exit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"action_clear_window", QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"action_table", QKeySequence(Qt::CTRL | Qt::Key_T)},
        {"action_about", QKeySequence(Qt::Key_F1)},
        {"action_filter", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"action_pause", QKeySequence(Qt::Key_Space)},
    };
    for (const auto& item : items)
        EXPECT_EQ(action(item.name)->shortcut(), item.keys) << item.name;
    for (QAction* menu : w.menuBar()->actions())
        EXPECT_TRUE(menu->text().contains('&')) << menu->text().toStdString();
    EXPECT_EQ(action("action_record")->text(), "&Record...");

    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(w.table_shown());
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(w.filter_bar()->ids_edit()->hasFocus());
    // In the filter field a blank is text, not the pause key.
    QTest::keyClicks(w.filter_bar()->ids_edit(), "10 11");
    EXPECT_FALSE(w.paused());
    EXPECT_EQ(w.filter_bar()->ids_text(), "10 11");
}

TEST_F(MonitorWindowTest, GeometryColumnWidthsAndTheLastViewAreRemembered) {
    {
        CTarvekDlg& w = start(quiet);
        w.show();
        w.resize(1000, 700);
        w.log_view()->setColumnWidth(2, 151);
        action("action_table")->trigger();
        QTest::keyClicks(w.filter_bar()->ids_edit(), "3c"); // typed, never left
        action("action_exit")->trigger();
    }
    const std::string ini = slurp(dir / "tarvek.ini");
    EXPECT_NE(ini.find("ID-Filter=3c"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[Tarvek]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("View=table"), std::string::npos) << ini;
    window.reset();
    CTarvekDlg& again = start();
    again.show();
    EXPECT_TRUE(again.table_shown());
    EXPECT_EQ(again.log_view()->columnWidth(2), 151);
    EXPECT_EQ(again.size(), QSize(1000, 700));
    EXPECT_EQ(again.filter_bar()->ids_text(), "3c");
}

} // namespace
