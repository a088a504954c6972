// Several ports in one window: one log ordered by time, per-port table and decoding, one
// recording with an interface per port, and a port that will not open.

#include "two_ports.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <map>

#include "capture/capture_reader.h"
#include "device/open_device.h"
#include "gui/filter_bar.h"
#include "gui/plot_window.h"
#include "gui/simulate_dlg.h"
#include "plot/series.h"
#include "serial/open_failure.h"

namespace tarvek::test {
namespace {

class PortsWindowTest : public TwoPortsTest {
  protected:
    std::vector<std::pair<int, QString>> log_ports_and_ids() const {
        std::vector<std::pair<int, QString>> rows;
        for (int r = 0; r < window->log_model()->rowCount(); ++r)
            rows.emplace_back(log_text(r, "Port").trimmed().back().digitValue(),
                              log_text(r, "ID").trimmed());
        return rows;
    }
};

TEST_F(PortsWindowTest, TwoPortsGiveOneLogInTimeOrderEachRowWithItsPort) {
    CTarvekDlg& w = start_two();
    traffic(w);
    const std::vector<std::pair<int, QString>> expected = {
        {1, "0x10"}, {2, "0x10"}, {1, "0x20"}, {2, "0x10"}};
    EXPECT_EQ(log_ports_and_ids(), expected);
    // The open ports, main first, as the tools see them.
    const auto ports = w.open_ports();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[1].number, 2);
    EXPECT_EQ(ports[1].name, "COM2");
    EXPECT_EQ(w.transceiver_on(1), w.transceiver());
    EXPECT_EQ(w.transceiver_on(5), nullptr);
    // A tool reopening the main port through the port's number replaces the main transceiver,
    // and what the old one still held comes into the log first.
    send(*w.transceiver_on(1), 3'000 * ms, 0x30, {1});
    quiet(*w.transceiver_on(1), 4'000 * ms);
    w.set_transceiver_on(1, portless(1));
    EXPECT_EQ(w.monitor().log().size(), 5u);
    EXPECT_EQ(w.open_ports().size(), 2u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(PortsWindowTest, ThePortChoiceFiltersTheLogAndTheTable) {
    CTarvekDlg& w = start_two();
    QComboBox* ports = w.filter_bar()->ports_box();
    EXPECT_FALSE(ports->isHidden());
    ASSERT_EQ(ports->count(), 3); // All ports, COM1, COM2
    traffic(w);
    ports->setCurrentIndex(ports->findText("COM2"));
    w.sync_views();
    const std::vector<std::pair<int, QString>> only_two = {{2, "0x10"}, {2, "0x10"}};
    EXPECT_EQ(log_ports_and_ids(), only_two);
    EXPECT_EQ(w.table_model()->rowCount(), 1);
    EXPECT_TRUE(w.findChild<QLabel*>("filter_label")->text().contains("COM2 only"));
    // A port turned off is no choice any more: the filter shows every port again.
    w.set_transceiver_on(2, nullptr);
    EXPECT_TRUE(ports->isHidden());
    EXPECT_EQ(w.monitor().filter().port, 0);
    EXPECT_EQ(w.log_model()->rowCount(), 4);
}

TEST_F(PortsWindowTest, TheTableHasARowPerPortAndIdentifierWithItsOwnFigures) {
    CTarvekDlg& w = start_two();
    traffic(w);
    ASSERT_EQ(w.table_model()->rowCount(), 3);
    std::vector<std::pair<QString, QString>> rows;
    for (int r = 0; r < 3; ++r)
        rows.emplace_back(table_text(r, "Port").trimmed(), table_text(r, "Data").trimmed());
    // Each row shows the newest frame of its identifier on its own bus.
    const std::vector<std::pair<QString, QString>> expected = {
        {"COM 1", "01 02 03 04"}, {"COM 2", "08"}, {"COM 1", "05 06 07"}};
    EXPECT_EQ(rows, expected);
    const int count = w.table_model()->column_of("Count");
    ASSERT_GE(count, 0);
    EXPECT_EQ(w.table_model()->index(0, count).data().toString().trimmed(), "1");
    EXPECT_EQ(w.table_model()->index(1, count).data().toString().trimmed(), "2");
}

TEST_F(PortsWindowTest, TheBusLoadIsOverTheCapacityOfEveryOpenPort) {
    CTarvekDlg& w = start_two();
    traffic(w);
    w.refresh_views();
    // The same entries on one bus of the same speed load it twice as much.
    BusFigures one_bus(SteadyClock::instance().frequency());
    for (std::size_t row = 0; row < w.monitor().log().size(); ++row)
        one_bus.add(w.monitor().log().entry(row));
    const double both = w.monitor().figures().rates(1'500 * ms).load_pct;
    EXPECT_GT(both, 0.0);
    EXPECT_DOUBLE_EQ(both * 2, one_bus.rates(1'500 * ms).load_pct);
}

TEST_F(PortsWindowTest, EachPortIsReadThroughItsOwnDescriptionFile) {
    CTarvekDlg& w = start_two();
    ASSERT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
    ASSERT_TRUE(w.open_port_description_file(2, QString::fromStdString(door_ldf)));
    EXPECT_EQ(profile->get_string("Ports", "COM2 description file", ""), door_ldf);
    traffic(w);
    const int frame = w.log_model()->columnCount() - 2;
    const auto frame_of = [&](int row) {
        return w.log_model()->index(row, frame).data().toString();
    };
    // 0x10 is BCM_Command in the main port's file, BCM_Cmd in COM2's.
    EXPECT_EQ(frame_of(0), "BCM_Command");
    EXPECT_EQ(frame_of(1), "BCM_Cmd");
    EXPECT_EQ(&w.decoding_for(2).tables() != &w.decoding().tables(), true);
    EXPECT_EQ(w.decoding_for(2).statistics().identifiers().find(0x10)->count, 2u);
    EXPECT_EQ(w.decoding().statistics().identifiers().find(0x10)->count, 1u);
}

TEST_F(PortsWindowTest, ThePlotNamesEachSignalByItsPortAndReadsItThroughThatPortsFile) {
    CTarvekDlg& w = start_two();
    ASSERT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
    ASSERT_TRUE(w.open_port_description_file(2, QString::fromStdString(door_ldf)));
    PlotWindow* plot = w.open_plot();
    EXPECT_FALSE(plot->plot("WindowReq"));
    ASSERT_TRUE(plot->plot("COM2:WindowReq"));
    ASSERT_TRUE(plot->plot("COM1:WindowCmdLeft"));
    // A signal of the other bus's file is not offered under this one.
    EXPECT_FALSE(plot->plot("COM1:WindowReq"));
    traffic(w);
    std::map<std::string, std::vector<double>> values;
    for (const plot::Series* series : plot->all_series())
        values[series->name] = series->v;
    EXPECT_EQ(values["COM2:WindowReq"], (std::vector<double>{1, 0}));
    EXPECT_EQ(values["COM1:WindowCmdLeft"], (std::vector<double>{1}));
    // The choices stay when the main port's transceiver is replaced.
    w.set_transceiver(portless(1));
    EXPECT_EQ(plot->all_series().size(), 2u);
    // Back to one bus: the signals are the main file's, named as always.
    w.set_transceiver_on(2, nullptr);
    EXPECT_TRUE(plot->plot("WindowCmdLeft"));
}

TEST_F(PortsWindowTest, RecordWritesOnePcapngInterfacePerPortThatReadsBackToThePorts) {
    CTarvekDlg& w = start_two();
    const fs::path file = dir / "two.pcapng";
    ASSERT_TRUE(w.start_recording(QString::fromStdString(file.string())));
    traffic(w);
    w.stop_recording();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    std::string error;
    auto reader = open_capture(file.string(), CaptureFormat::unknown, error);
    ASSERT_TRUE(reader) << error;
    std::vector<int> ports;
    CaptureRecord r;
    while (reader->next(r))
        ports.push_back(r.record.port);
    EXPECT_EQ(reader->error(), "");
    EXPECT_EQ(ports, (std::vector<int>{1, 2, 1, 2}));
    // Both interfaces are described with the device text, port by port.
    const std::string bytes = slurp(file);
    EXPECT_NE(bytes.find("/dev/ttyS0"), std::string::npos);
    EXPECT_NE(bytes.find("/dev/ttyS1"), std::string::npos);

    // Save As writes the same ports.
    const fs::path saved = dir / "saved.pcapng";
    ASSERT_TRUE(w.save_log(QString::fromStdString(saved.string())));
    reader = open_capture(saved.string(), CaptureFormat::unknown, error);
    ASSERT_TRUE(reader) << error;
    ports.clear();
    while (reader->next(r))
        ports.push_back(r.record.port);
    EXPECT_EQ(ports, (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(PortsWindowTest, TheProfileOpensItsPortsAndOneThatFailsLeavesTheOthersRunning) {
    // As the program's opener does, a device that will not open tells why.
    tarvek::DeviceOpener opener = [this](const DeviceRequest& request,
                                         const MessageSink& sink) -> std::unique_ptr<Device> {
        devices.requests.push_back(request);
        if (request.device == "/dev/none") {
            sink(could_not_open_text(request.port_name));
            return nullptr;
        }
        return std::make_unique<TrackedDevice>(devices);
    };
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n"
                          "[Devices]\nCOM3=/dev/none\nCOM4=virtual\n"
                          "[Ports]\nCOM2=off\nCOM3=on\nCOM4=on\nCOM4 description file=" +
                              door_ldf + "\n",
                          opener);
    std::vector<std::string> opened;
    for (const DeviceRequest& request : devices.requests)
        opened.push_back(request.port_name);
    EXPECT_EQ(opened, (std::vector<std::string>{"COM1", "COM3", "COM4"}));
    EXPECT_EQ(messages.filter("Could not open communication port 'COM3'").size(), 1)
        << messages.join("|").toStdString();
    const auto ports = w.open_ports();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[1].name, "COM4");
    EXPECT_EQ(w.transceiver_on(3), nullptr);
    EXPECT_TRUE(w.decoding_for(4).has_file());
    EXPECT_TRUE(w.findChild<QLabel*>("port_label")->text().contains("COM4 (virtual)"));
    // The menu shows what is open; turning COM4 off there closes it and tells the profile.
    QAction* com4 = action("action_port_4");
    ASSERT_TRUE(com4);
    EXPECT_TRUE(com4->isChecked());
    EXPECT_FALSE(action("action_port_1")->isEnabled());
    com4->trigger();
    EXPECT_EQ(w.transceiver_on(4), nullptr);
    EXPECT_FALSE(w.several_ports());
    EXPECT_EQ(profile->get_string("Ports", "COM4", ""), "off");
    // Turning a port on that will not open tells why and keeps the profile as it was.
    messages.clear();
    EXPECT_FALSE(w.set_port_on(3, true));
    EXPECT_EQ(messages.filter("Could not open communication port 'COM3'").size(), 1);
    EXPECT_FALSE(action("action_port_3")->isChecked());
    EXPECT_TRUE(w.set_port_on(2, true));
    EXPECT_EQ(profile->get_string("Ports", "COM2", ""), "on");
    EXPECT_NE(w.transceiver_on(2), nullptr);
}

// A port turned off stops a tool working on it, and only that tool: the others go on.
TEST_F(PortsWindowTest, TurningAPortOffStopsTheToolOnItAlone) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n"
                          "[Ports]\nCOM2=on\nCOM3=on\n");
    ASSERT_EQ(w.open_ports().size(), 3u);
    SimulateDlg* simulate = w.open_simulate(QString::fromStdString(demo_ldf));
    QComboBox* combo = simulate->findChild<QComboBox*>("port_combo");
    ASSERT_NE(combo, nullptr);
    const int com2 = combo->findText("COM2");
    ASSERT_GE(com2, 0);
    combo->setCurrentIndex(com2);
    Q_EMIT combo->activated(com2);
    auto* start_button = simulate->findChild<QAbstractButton*>("button_start");
    ASSERT_NE(start_button, nullptr);
    QTest::mouseClick(start_button, Qt::LeftButton);
    ASSERT_TRUE(simulate->simulating());

    EXPECT_TRUE(w.set_port_on(3, false));
    EXPECT_TRUE(simulate->simulating()) << "another port closed";
    EXPECT_TRUE(w.set_port_on(2, false));
    EXPECT_FALSE(simulate->simulating());
    EXPECT_EQ(w.transceiver_on(2), nullptr);
}

TEST_F(PortsWindowTest, DisconnectLetsEveryPortGoAndConnectOpensThemAgain) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n"
                          "[Ports]\nCOM2=on\n");
    ASSERT_TRUE(w.several_ports());
    const int before = devices.destroyed;
    w.disconnect_bus();
    EXPECT_FALSE(w.bus_connected());
    EXPECT_FALSE(w.several_ports());
    EXPECT_EQ(devices.destroyed, before + 2);
    w.connect_bus();
    EXPECT_TRUE(w.several_ports());
    EXPECT_NE(w.transceiver_on(2), nullptr);
}

// Two virtual buses, each with its own simulated master, behind their receive threads.
TEST_F(PortsWindowTest, TwoVirtualBusesComeIntoOneLogInTimeOrder) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n"
                          "[Devices]\nCOM1=virtual:" +
                              demo_ldf + "?master\nCOM2=virtual:" + door_ldf +
                              "?master\n[Ports]\nCOM2=on\nCOM2 description file=" + door_ldf + "\n",
                          tarvek::standard_device_opener());
    ASSERT_TRUE(w.several_ports());
    const auto seen = [&w](std::uint8_t port) {
        const LogStore& log = w.monitor().log();
        for (std::size_t row = 0; row < log.size(); ++row)
            if (log.record(row).port == port) return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(seen(1) && seen(2) && w.monitor().log().size() >= 40, 10000);
    w.disconnect_bus();
    const LogStore& log = w.monitor().log();
    for (std::size_t row = 1; row < log.size(); ++row)
        EXPECT_LE(log.record(row - 1).time_stamp, log.record(row).time_stamp) << row;
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// Setup Port may make a further port the main one: it is then open once, as the main port.
TEST_F(PortsWindowTest, AFurtherPortThatBecomesTheMainOneIsOpenOnce) {
    CTarvekDlg& w = start_two();
    w.set_transceiver(portless(2));
    const auto ports = w.open_ports();
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].number, 2);
    EXPECT_FALSE(w.several_ports());
    EXPECT_EQ(w.transceiver_on(2), w.transceiver());
    EXPECT_TRUE(w.filter_bar()->ports_box()->isHidden());
}

TEST_F(PortsWindowTest, OnePortShowsNoPortChoiceAndWritesNoInterfaceNames) {
    CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n");
    EXPECT_TRUE(w.filter_bar()->ports_box()->isHidden());
    EXPECT_EQ(w.open_ports().size(), 1u);
    w.set_transceiver(portless(1));
    const fs::path file = dir / "one.pcapng";
    ASSERT_TRUE(w.start_recording(QString::fromStdString(file.string())));
    send(*w.transceiver(), 0, 0x10, {1});
    quiet(*w.transceiver());
    pump();
    w.stop_recording();
    EXPECT_EQ(slurp(file).find("/dev/ttyS0"), std::string::npos);
}

} // namespace
} // namespace tarvek::test
