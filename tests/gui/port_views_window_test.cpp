// Several ports in one window, each read through its own file where the two files give one
// identifier different frames: the signal view, Find, the checks and the detail pane.

#include "two_ports.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "gui/checks_model.h"
#include "gui/checks_window.h"
#include "gui/detail_pane.h"
#include "gui/find_bar.h"
#include "gui/monitor_list_box.h"
#include "gui/signal_view_model.h"

namespace tarvek::test {
namespace {

// COM1 read through the demo file (0x10 BCM_Command), COM2 through the door file (0x10 BCM_Cmd).
class PortViewsTest : public TwoPortsTest {
  protected:
    CTarvekDlg& start_with_files() {
        CTarvekDlg& w = start_two();
        w.set_file_shower([](const RuntimeTables&, const ldf::LDF&) {});
        EXPECT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
        EXPECT_TRUE(w.open_port_description_file(2, QString::fromStdString(door_ldf)));
        return w;
    }
    // A signal view cell by the signal's name as the view shows it; "" when no row has it.
    QString signal_cell(const QString& name, const char* column) const {
        return tarvek::test::signal_cell(*window, name, column);
    }
    int find(const QString& text, QString* note = nullptr) { return find_row(*window, text, note); }
};

TEST_F(PortViewsTest, TheSignalViewHasEachPortsSignalsByPortFedFromThatPortsFrames) {
    CTarvekDlg& w = start_with_files();
    w.set_signals_shown(true);
    traffic(w);
    w.refresh_views();
    // Both files' signals, each named by its port; none under a bare name.
    EXPECT_EQ(signal_cell("COM1:WindowCmdLeft", "Frame"), "BCM_Command");
    EXPECT_EQ(signal_cell("COM2:WindowReq", "Frame"), "BCM_Cmd");
    EXPECT_EQ(signal_cell("WindowReq", "Frame"), "");
    // One frame of 0x10 came on COM1 (WindowCmdLeft 1), two on COM2 (WindowReq 1, then 0):
    // each file's signals follow their own bus.
    EXPECT_EQ(signal_cell("COM1:WindowCmdLeft", "Changes"), "0");
    EXPECT_EQ(signal_cell("COM2:WindowReq", "Changes"), "1");
    EXPECT_EQ(signal_cell("COM2:WindowReq", "Max"), "1");
    EXPECT_EQ(signal_cell("COM2:WindowReq", "Min"), "0");
    // WindowPosLeft is in both files: only COM1 sent its frame.
    EXPECT_EQ(signal_cell("COM1:WindowPosLeft", "Max"), "2.5");
    EXPECT_EQ(signal_cell("COM2:WindowPosLeft", "Max"), "");
    // Back to one bus: the main file's signals under their own names, as always.
    w.set_transceiver_on(2, nullptr);
    EXPECT_EQ(w.signal_model()->rowCount(), static_cast<int>(w.decoding().tables().signals.size()));
    EXPECT_EQ(signal_cell("WindowCmdLeft", "Frame"), "BCM_Command");
    EXPECT_EQ(signal_cell("COM2:WindowReq", "Frame"), "");
}

TEST_F(PortViewsTest, FindReadsEachRowThroughItsPortsFile) {
    CTarvekDlg& w = start_with_files();
    traffic(w); // rows: 0 COM1 0x10, 1 COM2 0x10, 2 COM1 0x20, 3 COM2 0x10
    EXPECT_EQ(find("BCM_Cmd"), 1);
    EXPECT_EQ(find("BCM_Cmd"), 3);
    EXPECT_EQ(find("BCM_Cmd"), 1) << "wraps round over COM2's rows alone";
    EXPECT_EQ(find("BCM_Command"), 0);
    EXPECT_EQ(find("BCM_Command"), 0);
    // A name of both files: the rows of each bus whose frame carries it there.
    EXPECT_EQ(find("WindowPosLeft"), 2);
    EXPECT_EQ(find("COM2:0x10"), 3);
    EXPECT_EQ(find("COM1:0x10"), 0);
    QString note;
    find("COM1:BCM_Cmd", &note);
    EXPECT_EQ(note, "COM1: \"BCM_Cmd\" is no identifier, frame, signal or state");
    find("COM4:0x10", &note);
    EXPECT_EQ(note, "\"COM4\" is no open port");
}

TEST_F(PortViewsTest, TheChecksTakeEachPortsFramesAgainstThatPortsFileAlone) {
    CTarvekDlg& w = start_with_files();
    ChecksWindow* checks = w.open_checks();
    traffic(w);
    // COM2 runs its file's table; 0x30 in it is in the demo file but not in the door file.
    std::int64_t at = 3'000 * ms;
    for (int cycle = 0; cycle < 10; ++cycle) {
        send(*w.transceiver_on(2), at, 0x10, {1});
        send(*w.transceiver_on(2), at + 10 * ms, 0x20, {0, 0, 0, 0, 0});
        send(*w.transceiver_on(2), at + 20 * ms, 0x21, {0, 0});
        // Door_Event answered by the left door, its identifier first.
        send(*w.transceiver_on(2), at + 30 * ms, 0x3A, {protected_id(0x20), 0, 0, 0, 0});
        if (cycle == 1) send(*w.transceiver_on(2), at + 35 * ms, 0x30, {1, 2, 3, 4, 5});
        at += 40 * ms;
    }
    quiet(*w.transceiver_on(2), 4'000 * ms);
    pump();
    ChecksModel* model = checks->model();
    QStringList rows;
    int unknown = -1;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QString frame = model->index(r, ChecksModel::frame_column).data().toString();
        const QString check = model->index(r, ChecksModel::check_column).data().toString();
        rows << frame + " " + check + ": " +
                    model->index(r, ChecksModel::text_column).data().toString();
        if (check == "unknown_id") unknown = r;
    }
    // COM2's one-byte 0x10 is right by its file; read by COM1's it would be too short.
    EXPECT_FALSE(rows.join("\n").contains("answered with 1 byte")) << rows.join("\n").toStdString();
    ASSERT_GE(unknown, 0) << rows.join("\n").toStdString();
    EXPECT_EQ(model->index(unknown, ChecksModel::frame_column).data().toString(), "COM2:0x30");
    EXPECT_EQ(rows.filter("unknown_id").size(), 1);
    EXPECT_TRUE(checks->schedule_label()->text().startsWith("COM1: Schedule table"));
    EXPECT_TRUE(checks->schedule_label()->text().contains("; COM2: Schedule table"));
    // COM2's own table: the first two headers of 0x10 in a row miss its other slots.
    EXPECT_TRUE(checks->counts_label()->text().contains("COM2: slot_order: 2, unknown_id: 1"))
        << checks->counts_label()->text().toStdString();
    // A click shows the finding's own record, on its bus.
    ASSERT_TRUE(checks->show_record(unknown));
    const QModelIndex current = w.log_view()->currentIndex();
    EXPECT_EQ(log_text(current.row(), "ID").trimmed(), "0x30");
    EXPECT_EQ(log_text(current.row(), "Port").trimmed(), "COM 2");

    // A port without a file is not checked, and says so.
    ASSERT_TRUE(w.open_port_description_file(2, QString()));
    send(*w.transceiver_on(1), 5'000 * ms, 0x10, {1, 2, 3, 4});
    quiet(*w.transceiver_on(1), 6'000 * ms);
    pump();
    EXPECT_TRUE(
        checks->schedule_label()->text().contains("COM2: no description file, not checked"));
    for (int r = 0; r < model->rowCount(); ++r)
        EXPECT_FALSE(
            model->index(r, ChecksModel::frame_column).data().toString().startsWith("COM2"));
}

// A window of one port given a capture of two buses checks the first one's records and says
// how many of the other's it left out, instead of reading them into the first one's schedule.
TEST_F(PortViewsTest, AOnePortWindowChecksTheFirstBusOfACaptureOfTwo) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n");
    w.set_file_shower([](const RuntimeTables&, const ldf::LDF&) {});
    ASSERT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
    ChecksWindow* checks = w.open_checks();
    std::vector<TraceEntry> capture;
    for (int i = 0; i < 6; ++i) {
        const std::uint8_t port = i % 2 ? 2 : 1;
        LinFrameRecord r;
        r.port = port;
        r.header[1] = sync_byte;
        r.header[2] = protected_id(0x10);
        r.data_length = 4;
        r.data[4] = enhanced_checksum(r.header[2], std::span(r.data, 4));
        r.checksum_model = ChecksumModel::enhanced;
        r.time_stamp = i * 25 * ms;
        capture.push_back(TraceEntry{r});
    }
    w.append_records(capture);
    EXPECT_TRUE(checks->schedule_label()->text().contains(
        "COM1 checked, 3 records of other ports left out"))
        << checks->schedule_label()->text().toStdString();
}

TEST_F(PortViewsTest, TheDetailPaneReadsTheSelectedRowThroughItsPortsFile) {
    CTarvekDlg& w = start_with_files();
    traffic(w);
    const auto select = [&w](int row) {
        w.log_view()->setCurrentIndex(w.log_model()->index(row, 0));
        return w.detail_pane()->title()->text();
    };
    EXPECT_TRUE(select(1).contains("BCM_Cmd")) << select(1).toStdString();
    EXPECT_EQ(w.detail_pane()->signal_table()->item(0, 0)->text(), "WindowReq");
    EXPECT_TRUE(select(0).contains("BCM_Command")) << select(0).toStdString();
    EXPECT_EQ(w.detail_pane()->signal_table()->item(0, 0)->text(), "WindowCmdLeft");
}

} // namespace
} // namespace tarvek::test
