// A capture of several buses shown offline: its ports are the ones its records carry, each read
// through the profile's file of that port or else through the main file, in the port choice,
// the signal view, Find and the checks; Connect goes back to the live ports.

#include "two_ports.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "capture/record_writer.h"
#include "gui/capture_open.h"
#include "gui/checks_model.h"
#include "gui/checks_window.h"
#include "gui/filter_bar.h"
#include "gui/find_bar.h"
#include "gui/monitor_list_box.h"
#include "gui/plot_window.h"
#include "gui/signal_view_model.h"

namespace tarvek::test {
namespace {

struct Sent {
    std::uint8_t port;
    std::uint8_t id;
    std::vector<std::uint8_t> data;
    double seconds;
};

// COM2 is read through the door file (0x10 BCM_Cmd, one byte), every other port through the
// main file when one is open (the demo file: 0x10 BCM_Command, four bytes).
class OfflinePortsTest : public MainWindowTest {
  protected:
    CTarvekDlg& start_offline_ready(const std::string& ports = "") {
        CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n[Ports]\n"
                              "COM2 description file=" +
                              door_ldf + "\n" + ports);
        w.set_file_shower([](const RuntimeTables&, const ldf::LDF&) {});
        return w;
    }
    // A pcapng of the entries, one interface per port, as a monitor of several buses writes it.
    QString capture(const std::vector<Sent>& sent, const char* name = "buses.pcapng") {
        std::string error;
        const std::string path = (dir / name).string();
        auto writer = open_record_writer(path, error, 0, {"bus-a", "bus-b", "bus-c"});
        EXPECT_TRUE(writer) << error;
        for (const Sent& s : sent) {
            LinFrameRecord r;
            r.port = s.port;
            r.header[1] = sync_byte;
            r.header[2] = protected_id(s.id);
            r.data_length = static_cast<std::uint8_t>(s.data.size());
            std::copy(s.data.begin(), s.data.end(), r.data);
            r.data[s.data.size()] = enhanced_checksum(r.header[2], s.data);
            r.checksum_model = ChecksumModel::enhanced;
            r.time_stamp = static_cast<std::int64_t>(s.seconds * 1e9);
            EXPECT_TRUE(writer->write_entry(TraceEntry{r}, s.seconds));
        }
        EXPECT_TRUE(writer->finish());
        return QString::fromStdString(path);
    }
    // Rows: 0 COM1 0x10, 1 COM2 0x10, 2 COM3 0x10, 3 COM1 0x20, 4 COM2 0x10.
    QString three_buses() {
        return capture({{1, 0x10, {1, 2, 3, 4}, 0.0},
                        {2, 0x10, {1}, 0.05},
                        {3, 0x10, {0, 2, 3, 4}, 0.07},
                        {1, 0x20, {5, 6, 7}, 0.1},
                        {2, 0x10, {0}, 0.15}});
    }
    void open_offline(const QString& path) {
        CaptureOpen* open = window->open_capture(path);
        ASSERT_TRUE(open);
        while (open->step()) {
        }
        window->sync_views();
        ASSERT_TRUE(window->offline());
    }
    QStringList port_choices() const {
        QStringList out;
        const QComboBox* box = window->filter_bar()->ports_box();
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    QString signal_cell(const QString& name, const char* column) const {
        return tarvek::test::signal_cell(*window, name, column);
    }
    int find(const QString& text, QString* note = nullptr) { return find_row(*window, text, note); }
    QString port_label() const { return window->findChild<QLabel*>("port_label")->text(); }
};

TEST_F(OfflinePortsTest, ACaptureOfSeveralBusesOffersItsPortsAndFiltersByThem) {
    CTarvekDlg& w = start_offline_ready();
    const QString path = three_buses();
    open_offline(path);
    EXPECT_TRUE(w.several_ports());
    EXPECT_FALSE(w.filter_bar()->ports_box()->isHidden());
    EXPECT_EQ(port_choices(), QStringList({"All ports", "COM1", "COM2", "COM3"}));
    EXPECT_EQ(port_label(), "offline: " + path + " (COM1, COM2, COM3)");
    // No bus is connected: Connect stays Connect, the tools see no port but the main one.
    EXPECT_EQ(action("action_connect")->text(), "Co&nnect");
    EXPECT_EQ(w.open_ports().size(), 1u);

    QComboBox* ports = w.filter_bar()->ports_box();
    ports->setCurrentIndex(ports->findText("COM2"));
    w.sync_views();
    ASSERT_EQ(w.log_model()->rowCount(), 2);
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(log_text(row, "Port").trimmed(), "COM 2");
    EXPECT_TRUE(w.findChild<QLabel*>("filter_label")->text().contains("COM2 only"));
    ports->setCurrentIndex(0);
    w.sync_views();
    EXPECT_EQ(w.log_model()->rowCount(), 5);
}

// The capture is read a batch at a time: a bus that first speaks in a later batch joins then,
// its figures counted from its first frame.
TEST_F(OfflinePortsTest, ABusFirstHeardInALaterBatchJoinsThen) {
    CTarvekDlg& w = start_offline_ready();
    std::vector<Sent> sent;
    double at = 0;
    for (std::size_t i = 0; i < CaptureOpen::batch_records + 10; ++i, at += 0.01)
        sent.push_back({1, 0x20, {1, 2, 3}, at});
    for (const std::uint8_t value : {1, 0, 1})
        sent.push_back({2, 0x10, {value}, at += 0.01});
    CaptureOpen* open = w.open_capture(capture(sent));
    ASSERT_TRUE(open);
    ASSERT_TRUE(open->step());
    EXPECT_FALSE(w.several_ports()) << "the first batch holds COM1 alone";
    EXPECT_TRUE(w.filter_bar()->ports_box()->isHidden());
    while (open->step()) {
    }
    EXPECT_EQ(port_choices(), QStringList({"All ports", "COM1", "COM2"}));
    w.set_signals_shown(true);
    EXPECT_EQ(signal_cell("COM2:WindowReq", "Changes"), "2");
}

// COM2's file dropped while the capture still showed it alone: once a second bus comes, COM2
// reads through the main file like any bus without a file of its own.
TEST_F(OfflinePortsTest, ABusWhoseFileWasDroppedBeforeTheSecondCameReadsThroughTheMainFile) {
    CTarvekDlg& w = start_offline_ready();
    ASSERT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
    std::vector<Sent> sent;
    double at = 0;
    for (std::size_t i = 0; i < CaptureOpen::batch_records + 10; ++i, at += 0.01)
        sent.push_back({2, 0x10, {1, 2, 3, 4}, at});
    sent.push_back({1, 0x20, {1, 2, 3}, at + 0.01});
    CaptureOpen* open = w.open_capture(capture(sent));
    ASSERT_TRUE(open);
    ASSERT_TRUE(open->step());
    ASSERT_FALSE(w.several_ports());
    ASSERT_TRUE(w.open_port_description_file(2, QString()));
    while (open->step()) {
    }
    ASSERT_TRUE(w.several_ports());
    w.set_signals_shown(true);
    EXPECT_EQ(signal_cell("COM2:WindowCmdLeft", "Frame"), "BCM_Command");
    EXPECT_EQ(w.decoding_for(2).path(), w.decoding().path());
}

TEST_F(OfflinePortsTest, EachBusOfTheCaptureIsReadThroughItsOwnFileElseTheMainOne) {
    CTarvekDlg& w = start_offline_ready();
    open_offline(three_buses());
    w.set_signals_shown(true);
    // No main file yet: COM2 alone has signals, its own file's.
    EXPECT_EQ(signal_cell("COM2:WindowReq", "Frame"), "BCM_Cmd");
    EXPECT_EQ(signal_cell("COM1:WindowCmdLeft", "Frame"), "");
    // The main file, opened now, reads COM1 and COM3 (no file of its own), each counting only
    // its own frames; COM2 keeps its file.
    ASSERT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
    w.refresh_views();
    const struct {
        const char* signal;
        const char* column;
        const char* shown;
    } cells[] = {
        {"COM1:WindowCmdLeft", "Frame", "BCM_Command"},
        {"COM3:WindowCmdLeft", "Frame", "BCM_Command"},
        {"COM1:WindowCmdLeft", "Max", "1"},
        {"COM3:WindowCmdLeft", "Max", "0"},
        {"COM2:WindowReq", "Frame", "BCM_Cmd"},
        {"COM2:WindowReq", "Changes", "1"},
        {"COM2:WindowCmdLeft", "Frame", ""},
        {"WindowCmdLeft", "Frame", ""}, // no signal under a bare name
    };
    for (const auto& cell : cells)
        EXPECT_EQ(signal_cell(cell.signal, cell.column), cell.shown)
            << cell.signal << " " << cell.column;
    // The plot names each bus's signals by its port, from the same files.
    PlotWindow* plot = w.open_plot();
    EXPECT_TRUE(plot->plot("COM3:WindowCmdLeft"));
    EXPECT_TRUE(plot->plot("COM2:WindowReq"));
    EXPECT_FALSE(plot->plot("WindowCmdLeft"));
    // COM2's file taken away: it reads through the main file too.
    ASSERT_TRUE(w.open_port_description_file(2, QString()));
    EXPECT_EQ(signal_cell("COM2:WindowCmdLeft", "Frame"), "BCM_Command");
    EXPECT_EQ(signal_cell("COM2:WindowReq", "Frame"), "");
    EXPECT_TRUE(plot->plot("COM2:WindowCmdLeft"));
    EXPECT_FALSE(plot->plot("COM2:WindowReq"));
    // Closing the main file leaves the ports that followed it without one.
    w.close_description_file();
    EXPECT_EQ(signal_cell("COM3:WindowCmdLeft", "Frame"), "");
    EXPECT_EQ(w.decoding_for(3).has_file(), false);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(OfflinePortsTest, FindLooksUpEachRowOnItsOwnBus) {
    CTarvekDlg& w = start_offline_ready();
    ASSERT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
    open_offline(three_buses());
    EXPECT_EQ(find("BCM_Cmd"), 1);
    EXPECT_EQ(find("BCM_Cmd"), 4);
    EXPECT_EQ(find("BCM_Command"), 0);
    EXPECT_EQ(find("BCM_Command"), 2) << "COM3 reads through the main file";
    EXPECT_EQ(find("COM2:0x10"), 4);
    EXPECT_EQ(find("COM3:0x10"), 2);
    QString note;
    find("COM1:BCM_Cmd", &note);
    EXPECT_EQ(note, "COM1: \"BCM_Cmd\" is no identifier, frame, signal or state");
    find("COM4:0x10", &note);
    EXPECT_EQ(note, "\"COM4\" is no open port") << "COM4 carried nothing in the capture";
}

TEST_F(OfflinePortsTest, TheChecksTakeEachBusOfTheCaptureAgainstItsOwnFile) {
    CTarvekDlg& w = start_offline_ready();
    ASSERT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
    ChecksWindow* checks = w.open_checks();
    // COM1's one frame of its file; COM2 runs the door file's table, with 0x30 once, which the
    // demo file has and the door file has not.
    std::vector<Sent> sent = {{1, 0x10, {1, 2, 3, 4}, 0.0}};
    double at = 1.0;
    for (int cycle = 0; cycle < 10; ++cycle) {
        sent.push_back({2, 0x10, {1}, at});
        sent.push_back({2, 0x20, {0, 0, 0, 0, 0}, at + 0.01});
        sent.push_back({2, 0x21, {0, 0}, at + 0.02});
        sent.push_back({2, 0x3A, {protected_id(0x20), 0, 0, 0, 0}, at + 0.03});
        if (cycle == 1) sent.push_back({2, 0x30, {1, 2, 3, 4, 5}, at + 0.035});
        at += 0.04;
    }
    open_offline(capture(sent));
    ChecksModel* model = checks->model();
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r)
        rows << model->index(r, ChecksModel::frame_column).data().toString() + " " +
                    model->index(r, ChecksModel::check_column).data().toString() + ": " +
                    model->index(r, ChecksModel::text_column).data().toString();
    const QString all = rows.join("\n");
    EXPECT_EQ(rows.filter("COM2:0x30 unknown_id").size(), 1) << all.toStdString();
    EXPECT_FALSE(all.contains("answered with 1 byte")) << all.toStdString();
    EXPECT_TRUE(checks->schedule_label()->text().startsWith("COM1: Schedule table"))
        << checks->schedule_label()->text().toStdString();
    EXPECT_TRUE(checks->schedule_label()->text().contains("; COM2: Schedule table"));
    EXPECT_FALSE(checks->schedule_label()->text().contains("left out"));
    const QString counts = checks->counts_label()->text();
    EXPECT_TRUE(counts.startsWith("COM1: No findings")) << counts.toStdString();
    EXPECT_TRUE(counts.contains("\nCOM2: unknown_id: 1")) << counts.toStdString();
}

TEST_F(OfflinePortsTest, ConnectGoesBackToTheLivePortsOfTheProfile) {
    CTarvekDlg& w = start_offline_ready("COM2=on\n");
    ASSERT_TRUE(w.several_ports()); // COM1 and COM2 live
    open_offline(three_buses());
    EXPECT_EQ(port_choices(), QStringList({"All ports", "COM1", "COM2", "COM3"}));
    action("action_connect")->trigger();
    EXPECT_FALSE(w.offline());
    EXPECT_EQ(action("action_connect")->text(), "Disco&nnect");
    EXPECT_EQ(port_choices(), QStringList({"All ports", "COM1", "COM2"}));
    EXPECT_EQ(w.open_ports().size(), 2u);
    EXPECT_EQ(w.signal_model()->ports(), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_FALSE(port_label().startsWith("offline"));
    // The capture's COM3 is gone with it: nothing of it is looked up any more.
    QString note;
    find("COM3:0x10", &note);
    EXPECT_EQ(note, "\"COM3\" is no open port");

    // Disconnected, a capture of several buses and then Connect: the main port alone.
    action("action_connect")->trigger();
    ASSERT_FALSE(w.bus_connected());
    profile->set_string("Ports", "COM2", "off");
    open_offline(three_buses());
    action("action_connect")->trigger();
    EXPECT_FALSE(w.several_ports());
    EXPECT_TRUE(w.filter_bar()->ports_box()->isHidden());
    EXPECT_TRUE(w.signal_model()->ports().empty());
}

TEST_F(OfflinePortsTest, ACaptureOfOneBusShowsNoPortChoice) {
    CTarvekDlg& w = start_offline_ready();
    ASSERT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
    // Its one bus is COM2, whose own file the profile names: it is read as always, through
    // the main file.
    const QString path =
        capture({{2, 0x10, {1, 2, 3, 4}, 0.0}, {2, 0x10, {0, 2, 3, 4}, 0.1}}, "one.pcapng");
    open_offline(path);
    EXPECT_FALSE(w.several_ports());
    EXPECT_TRUE(w.filter_bar()->ports_box()->isHidden());
    EXPECT_EQ(port_label(), "offline: " + path);
    w.set_signals_shown(true);
    w.refresh_views();
    EXPECT_EQ(signal_cell("WindowCmdLeft", "Frame"), "BCM_Command");
    EXPECT_EQ(signal_cell("WindowCmdLeft", "Changes"), "1");
    EXPECT_EQ(find("BCM_Command"), 0);

    // A capture of several buses after it, then one of one bus again: the choice goes.
    open_offline(three_buses());
    EXPECT_FALSE(w.filter_bar()->ports_box()->isHidden());
    open_offline(path);
    EXPECT_TRUE(w.filter_bar()->ports_box()->isHidden());
    EXPECT_EQ(signal_cell("WindowCmdLeft", "Frame"), "BCM_Command");
}

} // namespace
} // namespace tarvek::test
