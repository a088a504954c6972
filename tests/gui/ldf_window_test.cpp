// The main window reading the bus through a description file: open, errors, recent files,
// close; the decoded log and its detail pane, the table's figures, the signal view and the
// plot window, fed through the virtual bus and the queue.
#include "main_window_fixture.h"

#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

#include "app/recent_files.h"
#include "device/open_device.h"
#include "gui/changed_bits_delegate.h"
#include "gui/detail_pane.h"
#include "gui/monitor_list_box.h"
#include "gui/plot_widget.h"
#include "gui/plot_window.h"
#include "gui/signal_view_model.h"
#include "ldf/ldf.h"

namespace {

using namespace tarvek::test;
using tarvek::LinFrameRecord;

// Ends in a newline so that start_on_demo_bus() can append a further section to it.
constexpr const char* quiet = "[Port parameters]\nShow welcome dialog on start up=1\n";
// Starts at the source directory because the fixture moves each test into a temporary folder,
// where a relative path would not find the file. The recent list is compared with this exact text.
const std::string demo_ldf = std::string(TARVEK_SOURCE_DIR) + "/examples/demo.ldf";

// Two ways to start the window: on the virtual bus, where frames arrive by themselves and tests
// wait for them, or on the scripted device, where a test pushes exact records and pumps them
// through. The first suits tests of live behaviour, the second those that need known bytes and
// times.
class LdfWindowTest : public MainWindowTest {
  protected:
    // The profile maps COM1 to the virtual device, and passing an opener keeps start() from
    // installing its scripted one, so `devices` records nothing here.
    CTarvekDlg& start_on_demo_bus() {
        CTarvekDlg& w =
            start(std::string(quiet) + "[Devices]\nCOM1=virtual:" + demo_ldf + "?master\n",
                  tarvek::standard_device_opener());
        // Stands in for the errors dialog, so that nothing modal blocks a test. Capturing `this`
        // holds because TearDown() destroys the window before the fixture's members go.
        w.set_file_shower([this](const tarvek::RuntimeTables& tables,
                                 const tarvek::ldf::LDF& file) {
            shown_errors += static_cast<int>(file.errors.size() + tables.schedule_errors.size());
            ++shows;
        });
        w.resize(900, 500);
        w.show();
        return w;
    }
    // The window on the scripted device: records are pushed into its queue by hand.
    CTarvekDlg& start_quiet() {
        CTarvekDlg& w = start(quiet);
        w.set_file_shower(
            [this](const tarvek::RuntimeTables&, const tarvek::ldf::LDF&) { ++shows; });
        return w;
    }
    // A pushed record only waits in the queue: the models show it after pump(), which drains the
    // queue and then syncs the views.
    void push(const LinFrameRecord& r) { window->transceiver()->queue().push(r); }
    // The demo's frames use the enhanced checksum; the fixture's frame() gives them one.
    static LinFrameRecord demo_frame(std::uint8_t id, std::vector<std::uint8_t> data,
                                     std::int64_t stamp) {
        // `id` is the bare identifier, 0 to 0x3F; frame() puts it through protected_id() for the
        // header.
        LinFrameRecord r = frame(id, std::move(data), stamp);
        r.checksum_model = tarvek::ChecksumModel::enhanced;
        return r;
    }
    // Waiting runs the event loop, which lets the window's own timers move frames from the bus
    // into the log. The count is a minimum, since more may arrive before the caller looks.
    void wait_for_rows(int rows) {
        QTRY_VERIFY_WITH_TIMEOUT(window->log_model()->rowCount() >= rows, 10000);
    }
    // Searches the headings the model has now, because opening a file adds columns and closing it
    // takes them away. A missing heading comes back as text naming it, so a failed comparison
    // tells which column was absent.
    QString log_cell(int row, const QString& heading) const {
        const MonitorLogModel& m = *window->log_model();
        for (int c = 0; c < m.columnCount(); ++c)
            if (m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == heading)
                return m.index(row, c).data().toString();
        return QStringLiteral("<no column %1>").arg(heading);
    }
    // The first log row of frame identifier `id` ("0x20"), or -1.
    int row_of(const char* id) const {
        for (int r = 0; r < window->log_model()->rowCount(); ++r)
            if (log_text(r, "ID") == id) return r;
        return -1;
    }
    // The row must already be in the model, so pushed records need a pump() first.
    void select_log_row(int row) {
        window->log_view()->setCurrentIndex(window->log_model()->index(row, 0));
    }
    // Columns run name, value, unit, raw number, kind of encoding. A cell without an item reads as
    // an empty string instead of dereferencing null.
    QString detail(int row, int column) const {
        QTableWidgetItem* item = window->detail_pane()->signal_table()->item(row, column);
        return item ? item->text() : QString();
    }
    // Stays 0 as long as the files opened have no errors to show.
    int shows = 0;
    int shown_errors = 0;
};

TEST_F(LdfWindowTest, OpenedFileNamesTheFramesAndIsRememberedUntilClosed) {
    CTarvekDlg& w = start_on_demo_bus();
    // Taken before a file is open, as the base for both the two added columns and their removal on
    // closing.
    const int plain_columns = w.log_model()->columnCount();
    ASSERT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
    EXPECT_EQ(shows, 0); // a clean file opens without the errors dialog
    EXPECT_EQ(w.windowTitle(), "Tarvek - demo.ldf");
    EXPECT_EQ(w.log_model()->columnCount(), plain_columns + 2);
    wait_for_rows(8);
    const struct {
        const char* id;
        const char* frame;
    } frames[] = {{"0x10", "BCM_Command"},
                  {"0x20", "DoorLeft_Status"},
                  {"0x21", "DoorRight_Status"},
                  {"0x30", "Rain_Status"}};
    // The eight rows waited for are expected to hold each of these identifiers; one that is absent
    // ends the test here, before its cells are read.
    for (const auto& f : frames) {
        const int row = row_of(f.id);
        ASSERT_GE(row, 0) << f.id;
        EXPECT_EQ(log_cell(row, "Frame"), f.frame);
    }
    // The loop above has already made sure that 0x21 has a row. Only the start of the text is
    // compared, which leaves any later signals of the frame open.
    EXPECT_TRUE(log_cell(row_of("0x21"), "Signals")
                    .startsWith("WindowPosRight=100 %, DoorLockRight=Locked"))
        << log_cell(row_of("0x21"), "Signals").toStdString();

    // The recent list keeps the file's absolute path, in Tarvek's own section.
    EXPECT_EQ(tarvek::read_recent_files(*profile), std::vector<std::string>{demo_ldf});
    // Asserted rather than expected, as the next line and the reopening below index the first
    // entry.
    ASSERT_EQ(w.recent_menu()->actions().size(), 1);
    EXPECT_EQ(w.recent_menu()->actions()[0]->text().toStdString(), demo_ldf);

    action("action_close_ldf")->trigger();
    EXPECT_FALSE(w.decoding().has_file());
    EXPECT_EQ(w.windowTitle(), "Tarvek");
    EXPECT_EQ(w.log_model()->columnCount(), plain_columns);
    EXPECT_FALSE(action("action_close_ldf")->isEnabled());
    // Opened again from the recent list.
    w.recent_menu()->actions()[0]->trigger();
    // Closing the file left its entry in the recent menu, which is what makes this reopening
    // possible.
    EXPECT_TRUE(w.decoding().has_file());
}

TEST_F(LdfWindowTest, AFileWithErrorsIsShownThenUsedAnUnreadableOneIsRefused) {
    CTarvekDlg& w = start_quiet();
    // No schedule at all: a run would refuse it, the monitor reads the bus through it.
    put(dir / "noschedule.ldf", "LIN_description_file;\nLIN_protocol_version = \"2.1\";\n"
                                "LIN_language_version = \"2.1\";\nLIN_speed = 19.2 kbps;\n"
                                "Nodes { Master: M, 10 ms, 0.1 ms; Slaves: S; }\n"
                                "Signals { Speed: 8, 0, S, M; }\n"
                                "Frames { Motion: 0x12, S, 1 { Speed, 0; } }\n");
    // Errors do not make opening fail: the call returns true although the file shower runs once.
    ASSERT_TRUE(w.open_description_file(QString::fromStdString((dir / "noschedule.ldf").string())));
    EXPECT_EQ(shows, 1);
    ASSERT_TRUE(w.decoding().has_file());
    // Speed takes the 8 bits from bit 0 and has no encoding, so 0x2A is shown as the plain number
    // 42.
    push(demo_frame(0x12, {0x2A}, 1000));
    pump();
    EXPECT_EQ(log_cell(0, "Frame"), "Motion");
    EXPECT_EQ(log_cell(0, "Signals"), "Speed=42");

    EXPECT_FALSE(w.open_description_file(QString::fromStdString((dir / "missing.ldf").string())));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("missing.ldf")) << messages[0].toStdString();
    // The file in use stays.
    EXPECT_EQ(w.decoding().path(), (dir / "noschedule.ldf").string());
    // The refused file was not added: only the one that opened is remembered.
    EXPECT_EQ(tarvek::read_recent_files(*profile).size(), 1u);
}

TEST_F(LdfWindowTest, DetailPaneShowsTheSelectedRowsSignalsAndDiagnosticText) {
    CTarvekDlg& w = start_quiet();
    ASSERT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
    // Byte 0 is the window position: 0x32 is 50 raw, times 0.5 gives 25 %. Byte 1 is 0x01, so the
    // lock bit is set and bit 15, the toggle, is clear. Byte 2 is the counter, 7.
    push(demo_frame(0x20, {0x32, 0x01, 0x07}, 1000));
    // A diagnostic request: 0x20 is the node address, 0x06 a single frame of six bytes, namely the
    // service 0xB2 and the five bytes after it.
    push(demo_frame(0x3C, {0x20, 0x06, 0xB2, 0x00, 0x5E, 0x0A, 0x01, 0x02}, 2000));
    push(demo_frame(0x25, {0x01}, 3000));
    pump();
    ASSERT_EQ(w.log_model()->rowCount(), 3);

    select_log_row(0);
    EXPECT_EQ(w.detail_pane()->title()->text(), "0x20 DoorLeft_Status");
    ASSERT_EQ(w.detail_pane()->signal_table()->rowCount(), 5);
    EXPECT_EQ(detail(0, 0), "WindowPosLeft");
    EXPECT_EQ(detail(0, 1), "25"); // 0.5 % a step
    EXPECT_EQ(detail(0, 2), "%");
    EXPECT_EQ(detail(0, 3), "50");
    EXPECT_EQ(detail(0, 4), "physical");
    EXPECT_EQ(detail(1, 1), "Locked");
    EXPECT_EQ(detail(3, 0), "DoorLeftToggle"); // bit 15: 0 in 0x01
    EXPECT_EQ(detail(3, 1), "Off");
    EXPECT_EQ(detail(4, 0), "DoorLeftCounter");
    EXPECT_EQ(detail(4, 3), "7");
    // Only the left door spoke: the right door's signals are not seen yet.
    SignalViewModel& signal_rows = *w.signal_model();
    for (int r = 0; r < signal_rows.rowCount(); ++r) {
        const QString frame =
            signal_rows.index(r, signal_rows.column_of("Frame")).data().toString();
        const QString value =
            signal_rows.index(r, signal_rows.column_of("Value")).data().toString();
        // One comparison checks both directions: rows of DoorLeft_Status must have a value, and
        // rows of other frames must not.
        EXPECT_EQ(value == "not seen yet", frame != "DoorLeft_Status") << frame.toStdString();
    }

    select_log_row(1);
    EXPECT_EQ(w.detail_pane()->title()->text(),
              "0x3c MasterReq: NAD 0x20 SF 6: ReadByIdentifier (0xb2) 00 5e 0a 01 02");
    // Diagnostic frames are described in the title alone, so the signals of the row selected
    // before must be gone from the table.
    EXPECT_EQ(w.detail_pane()->signal_table()->rowCount(), 0);
    EXPECT_EQ(log_cell(1, "Signals"), "NAD 0x20 SF 6: ReadByIdentifier (0xb2) 00 5e 0a 01 02");

    select_log_row(2);
    EXPECT_EQ(w.detail_pane()->title()->text(), "0x25 (not in file)");
    EXPECT_EQ(log_cell(2, "Frame"), "(not in file)");

    // Clear Window leaves nothing selected to describe.
    action("action_clear_window")->trigger();
    EXPECT_EQ(w.detail_pane()->signal_table()->rowCount(), 0);
}

TEST_F(LdfWindowTest, TableCountsPeriodsStatesAndMarksTheChangedBits) {
    CTarvekDlg& w = start_quiet();
    ASSERT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
    const std::int64_t ms = 1'000'000; // the steady clock counts nanoseconds
    // Four frames at 10, 20, 50 and 60 ms give gaps of 10, 30 and 10 ms. The data differ from the
    // frame before only at 50 ms among the good ones.
    push(demo_frame(0x21, {0xC8, 0xFD}, 10 * ms));
    push(demo_frame(0x21, {0xC8, 0xFD}, 20 * ms));
    push(demo_frame(0x21, {0xC9, 0xFC}, 50 * ms));
    LinFrameRecord bad = demo_frame(0x21, {0x00, 0x00}, 60 * ms);
    // Marked as faulty by hand: its zero data would show up in the bits and in the change time if
    // the table took them over.
    bad.state = tarvek::FrameState::checksum;
    bad.checksum_model = tarvek::ChecksumModel::unknown;
    push(bad);
    pump();
    MonitorTableModel& table = *w.table_model();
    ASSERT_EQ(table.rowCount(), 1);
    const auto cell = [&](const char* heading, int role = Qt::DisplayRole) {
        const int column = table.column_of(heading);
        EXPECT_GE(column, 0) << heading;
        return table.index(0, column).data(role);
    };
    EXPECT_EQ(cell("Frame").toString(), "DoorRight_Status");
    EXPECT_EQ(cell("Count").toString(), "4");
    EXPECT_EQ(cell("Min ms").toString(), "10.000");
    EXPECT_EQ(cell("Max ms").toString(), "30.000");
    // The latest gap, 60 - 50 ms. The faulty frame counts for timing; without it the last gap
    // would be 30 ms.
    EXPECT_EQ(cell("Period ms").toString(), "10.000");
    EXPECT_EQ(cell("States").toString(), "ok 3, Checksum 1");
    // Seconds from the first frame to the last change: 50 - 10 ms is 0.04 s. Had the faulty
    // frame's data counted, it would be 0.05 s.
    EXPECT_EQ(cell("Data changed").toString().trimmed(), "0.040000");
    // The faulty frame says nothing of the data: the bits are the last whole frame's.
    EXPECT_EQ(cell("Data bits").toString(), "11001001 11111100");
    // One mask per data byte, old XOR new: 0xC8 to 0xC9 and 0xFD to 0xFC each flip bit 0, giving
    // 0x01 twice. The faulty frame leaves the masks alone.
    EXPECT_EQ(cell("Data bits", ChangedBitsDelegate::changed_bits_role).toByteArray(),
              QByteArray("\x01\x01", 2));

    // Records of an opened capture are counted like those of the bus.
    const std::vector<tarvek::TraceEntry> captured{{demo_frame(0x21, {0xC9, 0xFC}, 70 * ms)}};
    // Goes past the queue, so the count rises from 4 to 5 without a pump().
    w.append_records(captured);
    EXPECT_EQ(cell("Count").toString(), "5");
}

TEST_F(LdfWindowTest, SignalViewFollowsTheDemoBus) {
    CTarvekDlg& w = start_on_demo_bus();
    ASSERT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
    SignalViewModel& signals_model = *w.signal_model();
    // The rows come from the file's signals and not from traffic, so this count can serve the
    // lookups below.
    const int rows = signals_model.rowCount();
    ASSERT_EQ(rows, static_cast<int>(w.decoding().tables().signals.size()));
    const auto row_of_signal = [&](const char* name) {
        for (int r = 0; r < rows; ++r)
            if (signals_model.index(r, 0).data().toString() == name) return r;
        return -1;
    };
    const int counter = row_of_signal("DoorLeftCounter");
    ASSERT_GE(counter, 0);
    const int value = signals_model.column_of("Value");
    const int changes = signals_model.column_of("Changes");

    action("action_signals")->trigger();
    EXPECT_TRUE(w.signals_shown());
    EXPECT_FALSE(w.signal_view()->isHidden());
    EXPECT_TRUE(w.log_view()->isHidden());
    // Three changes need several frames from the left door, by which time the right door is
    // expected to have spoken too; the values below rely on that.
    QTRY_VERIFY_WITH_TIMEOUT(signals_model.index(counter, changes).data().toInt() >= 3, 10000);
    EXPECT_EQ(signals_model.index(counter, signals_model.column_of("Frame")).data().toString(),
              "DoorLeft_Status");
    EXPECT_EQ(signals_model.index(row_of_signal("WindowPosRight"), value).data().toString(),
              "100 %");
    EXPECT_EQ(signals_model.index(row_of_signal("DoorLockLeft"), value).data().toString(),
              "Locked");

    // The table and the signal view take turns; leaving both shows the log.
    action("action_table")->trigger();
    EXPECT_FALSE(w.signals_shown());
    EXPECT_FALSE(w.table_view()->isHidden());
    EXPECT_TRUE(w.signal_view()->isHidden());
    // Triggering the table action again leaves the table for the log, not for the signal view
    // shown before it.
    action("action_table")->trigger();
    EXPECT_FALSE(w.log_view()->isHidden());
}

TEST_F(LdfWindowTest, PlotIsFedFromTheLogThenLivePausedAndCleared) {
    CTarvekDlg& w = start_on_demo_bus();
    ASSERT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
    // The plot is opened only once the log has a history, otherwise there would be nothing to fill
    // it from.
    wait_for_rows(12);
    action("action_plot")->trigger();
    PlotWindow* plot = w.plot_window();
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(plot->isVisible());
    ASSERT_TRUE(plot->plot("DoorLeftCounter"));
    const auto& counter = plot->series()->front();
    // Filled at once from the records the log holds: one sample per DoorLeft_Status.
    std::size_t held_frames = 0;
    // No events are processed between plot() and the comparison of sizes, so no new frame can come
    // in and upset the count.
    const tarvek::LogStore& log = w.monitor().log();
    for (std::size_t row = 0; row < log.size(); ++row)
        held_frames += (log.record(row).protected_id() & 0x3F) == 0x20;
    // The mask above drops the two parity bits of the protected identifier: 0x21, for one, travels
    // as 0x61, and 0x61 & 0x3F is 0x21 again.
    EXPECT_EQ(counter.size(), held_frames);
    ASSERT_GE(counter.size(), 2u);
    // The counter ramps by one each frame, at the log's times.
    EXPECT_EQ(counter.v[1] - counter.v[0], 1.0);
    EXPECT_GE(counter.t[0], 0.0);

    // Copied as a number, because the series keeps growing while the next line waits for live
    // samples.
    const std::size_t before = counter.size();
    QTRY_VERIFY_WITH_TIMEOUT(plot->series()->front().size() >= before + 3, 10000);

    action("action_pause")->trigger();
    EXPECT_FALSE(plot->chart()->following());
    action("action_pause")->trigger();
    EXPECT_TRUE(plot->chart()->following());

    action("action_clear_window")->trigger();
    // At most one instead of none: the bus still runs, so a fresh sample may follow the clearing.
    EXPECT_LE(plot->series()->front().size(), 1u);

    // A file closed: the plot offers data bytes instead of the file's signals.
    w.close_description_file();
    // The same name was accepted while the file was open; without the file it no longer resolves
    // to a signal.
    EXPECT_FALSE(plot->plot("DoorLeftCounter"));
}

} // namespace
