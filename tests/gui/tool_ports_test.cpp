// With two ports open, each tool of the LIN menu works on the port chosen in its "Port"
// combo, and on no other.
#include <gtest/gtest.h>

#include "gui_app.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "app/profile.h"
#include "capture/pcapng_writer.h"
#include "device/open_device.h"
#include "gui/diag_dlg.h"
#include "gui/lin_bus_test.h"
#include "gui/lin_file_dlg.h"
#include "gui/port_choice.h"
#include "gui/replay_dlg.h"
#include "gui/simulate_dlg.h"
#include "lin/lin_rules.h"
#include "run/schedule_run.h"
#include "scratch_dir.h"
#include "serial/scripted_device.h"

namespace tarvek {
namespace {

// Drives the LIN tool dialogs through their widgets over a host double, then reads back the bytes
// each port's scripted device kept: bytes on one port and none on the other prove the choice.
// TwoPortHost builds transceivers from per-port settings and notes each set it was asked for,
// ToolPorts opens both ports before each test, and RunPorts adds a small cluster file and hooks
// that replace the file and message dialogs. A port closing reaches a dialog only through the
// host's gone callback, so a test that closes a port under working tool connects it to port_gone
// first.
const std::string demo_ldf = std::string(TARVEK_SOURCE_DIR) + "/examples/demo.ldf";

// A window with COM1 (the main port) and COM2, each over a device of its own that keeps what
// was written (no receive thread). Like the window, it tells its tools before it lets a
// port's transceiver go.
class TwoPortHost : public TransceiverHost {
  public:
    explicit TwoPortHost(const std::filesystem::path& dir)
        : profile_((dir / "tarvek.ini").string()) {
        for (std::uint8_t n : {1, 2}) {
            PortSettings& s = settings_[n];
            s.port_number = n;
            s.port_name = "COM" + std::to_string(n);
            s.baud_rate = 9600; // unlike any file's speed, so a run's reopening shows
            s.open_flag = 0;
        }
    }
    // Members would otherwise go in reverse order, devices_ before ports_. Clearing here lets the
    // transceivers go while everything their environment and opener point to is still alive.
    // Nobody is told through gone.
    ~TwoPortHost() override { ports_.clear(); }

    // The new transceiver is built as an argument, before set_transceiver_on drops the old one.
    // Opening also adds an entry to made.
    void open(std::uint8_t port) { set_transceiver_on(port, make_transceiver(settings_[port])); }
    // The settings `port` opens with from now on.
    PortSettings& settings(std::uint8_t port) { return settings_.at(port); }
    // The map entry stays with a null transceiver, which open_ports and transceiver_on treat as
    // closed.
    void close(std::uint8_t port) { set_transceiver_on(port, nullptr); }

    // Every byte written on the port's device since it was opened.
    std::vector<std::uint8_t> written(std::uint8_t port) const {
        // Ask only while the port is open: the device belongs to its transceiver, and closing does
        // not clear the pointer in devices_. For a port whose device was never opened, at()
        // throws.
        std::vector<std::uint8_t> bytes;
        for (const ScriptedDevice::Event& e : devices_.at(port)->events())
            if (e.kind == ScriptedDevice::Event::Kind::write)
                bytes.insert(bytes.end(), e.bytes.begin(), e.bytes.end());
        return bytes;
    }
    bool wrote_header(std::uint8_t port, std::uint8_t id) const {
        const std::vector<std::uint8_t> bytes = written(port);
        // Looks for the identifier with its parity bits, so 0x10 is searched for as 0x50. The byte
        // counts wherever it stands; no break or sync is required before it.
        return std::search_n(bytes.begin(), bytes.end(), 1, protected_id(id)) != bytes.end();
    }

    CTransceiver_Lin* transceiver() override { return transceiver_on(1); }
    void set_transceiver(std::unique_ptr<CTransceiver_Lin> transceiver) override {
        set_transceiver_on(1, std::move(transceiver));
    }
    std::unique_ptr<CTransceiver_Lin> make_transceiver(const PortSettings& settings) override {
        // Noted before the opener can refuse, so a failed attempt at another speed is listed too.
        made.push_back(settings);
        TransceiverEnvironment env;
        env.clock = &clock;
        env.realtime = false;
        env.sink = messages.sink();
        // The port number is copied because the settings reference need not live as long as the
        // opener. refused_port is read through this at each opening, so a test can set it after
        // the transceiver was built.
        env.opener = [this, port = settings.port_number](const DeviceRequest& request,
                                                         const MessageSink&) {
            // A null device makes the opening fail. With refused_port at 1, COM1 fails at 19200
            // but opens again at 9600, which lets a tool restore it; the default 0 matches neither
            // port.
            if (port == refused_port && request.line.baud_rate != 9600)
                return std::unique_ptr<Device>();
            auto device =
                std::make_unique<ScriptedDevice>(ScriptedDevice::Cts::never, request.line);
            // The pointer is kept before ownership moves to the caller. A reopened port replaces
            // it with a new device, so written() starts again from nothing.
            devices_[port] = device.get();
            return std::unique_ptr<Device>(std::move(device));
        };
        return std::make_unique<CTransceiver_Lin>(settings, env);
    }
    const PortSettings& main_settings() const override { return settings_.at(1); }
    Profile& profile() override { return profile_; }

    std::vector<OpenPort> open_ports() override {
        std::vector<OpenPort> open;
        for (const auto& [number, transceiver] : ports_)
            if (transceiver) open.push_back({number, settings_[number].port_name});
        return open;
    }
    CTransceiver_Lin* transceiver_on(std::uint8_t port) override {
        const auto it = ports_.find(port);
        // Null both for a port never opened and for one closed since.
        return it == ports_.end() ? nullptr : it->second.get();
    }
    void set_transceiver_on(std::uint8_t port,
                            std::unique_ptr<CTransceiver_Lin> transceiver) override {
        // Called while the old transceiver still exists, so that a tool can stop its work on it.
        // This happens on replacement as well as on closing, but not when the port was already
        // closed.
        if (transceiver_on(port) && gone) gone(port);
        // Destroys the old transceiver before the new one takes the slot; whoever asks for the
        // port meanwhile finds none.
        ports_[port].reset();
        ports_[port] = std::move(transceiver);
    }

    std::function<void(std::uint8_t)> gone;
    std::uint8_t refused_port = 0; // a port that opens at its own 9600 baud only
    std::vector<PortSettings> made;
    // Transceivers hold a pointer to this clock, so it is declared before ports_ and outlives
    // them.
    ManualClock clock;
    MessageLog messages;

  private:
    Profile profile_;
    std::map<std::uint8_t, PortSettings> settings_;
    std::map<std::uint8_t, std::unique_ptr<CTransceiver_Lin>> ports_; // ordered: COM1 first
    std::map<std::uint8_t, ScriptedDevice*> devices_;                 // owned by the transceivers
};

class ToolPorts : public ::testing::Test {
  protected:
    // Qt needs its application object before the first widget is built.
    static void SetUpTestSuite() { test::gui_app(); }

    ToolPorts() : host(dir.path) {
        host.open(1);
        host.open(2);
    }

    template <typename T> static T* child(QWidget& parent, const char* name) {
        // ASSERT macros cannot be used in a function that returns a value, so a missing widget is
        // recorded as a failure and comes back as null.
        T* w = parent.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void click(QWidget& parent, const char* name) {
        if (auto* b = child<QAbstractButton>(parent, name)) QTest::mouseClick(b, Qt::LeftButton);
    }
    // Picks `port` in the dialog's combo as the user does.
    static void pick(QWidget& dialog, const QString& port) {
        QComboBox* combo = child<QComboBox>(dialog, "port_combo");
        const int index = combo->findText(port);
        // Ends only this helper on failure, not the test that called it.
        ASSERT_GE(index, 0) << port.toStdString();
        combo->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the
        // user.
        Q_EMIT combo->activated(index);
    }
    static QStringList items(QWidget& dialog) {
        QStringList out;
        QComboBox* combo = child<QComboBox>(dialog, "port_combo");
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
    static bool combo_enabled(QWidget& dialog) {
        return child<QComboBox>(dialog, "port_combo")->isEnabled();
    }

    // A header on `port` as the bus brings it; the transceiver answers it or not.
    void header_on(std::uint8_t port, std::uint8_t id) {
        CTransceiver_Lin& t = *host.transceiver_on(port);
        // The break arrives as a zero byte with its own error mark, then come the sync byte and
        // the identifier with parity. All of it goes in as received bytes, so none of it shows up
        // in written().
        t.byte_input(0x00, false, line_error::brk, 0);
        t.byte_input(sync_byte, false, line_error::none, 10);
        t.byte_input(protected_id(id), false, line_error::none, 20);
        // No byte but an idle poll one second later, in nanoseconds, so that a header left without
        // an answer ends by its time-out.
        t.byte_input(0, true, line_error::idle, 1'000'000'000);
    }

    // Declared before host, whose profile path lies inside this directory.
    test::ScratchDir dir;
    TwoPortHost host;
};

using MakeTool = std::function<std::unique_ptr<QDialog>(TransceiverHost&)>;

// The schedule run's entry keeps a reference to trace, so the vector must outlive the returned
// functions and the dialogs they make.
std::vector<std::pair<const char*, MakeTool>> every_tool(std::vector<LinFrameRecord>& trace) {
    return {
        {"test", [](TransceiverHost& h) { return std::make_unique<LinBusTest>(h); }},
        {"run", [&trace](TransceiverHost& h) { return std::make_unique<LinFileDlg>(h, trace); }},
        {"diagnostics", [](TransceiverHost& h) { return std::make_unique<DiagDlg>(h); }},
        {"simulate", [](TransceiverHost& h) { return std::make_unique<SimulateDlg>(h, demo_ldf); }},
        {"replay",
         [](TransceiverHost& h) { return std::make_unique<ReplayDlg>(h, "none.pcapng"); }},
    };
}

TEST_F(ToolPorts, TheChoiceShowsOnlyWhileSeveralPortsAreOpen) {
    std::vector<LinFrameRecord> trace;
    for (const auto& [name, make] : every_tool(trace)) {
        SCOPED_TRACE(name);
        // The fixture opened COM2, so the first round has to close it to start with the main port
        // alone.
        host.close(2);
        std::unique_ptr<QDialog> tool = make(host);
        auto* choice = tool->findChild<PortChoice*>("port_choice");
        ASSERT_NE(choice, nullptr);
        tool->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tool.get()));
        // One port: the dialog as with a single bus, on the main port.
        EXPECT_FALSE(choice->isVisible());
        EXPECT_EQ(choice->port(), 1);
        EXPECT_EQ(choice->transceiver(), host.transceiver());

        // A port opened in the window shows when the user comes back to the tool.
        host.open(2);
        // Showing a visible widget again does nothing in Qt; hiding it first makes the second show
        // a real one.
        tool->hide();
        tool->show();
        EXPECT_TRUE(choice->isVisible());
        EXPECT_EQ(items(*tool), QStringList({"COM1", "COM2"}));
        pick(*tool, "COM2");
        EXPECT_EQ(choice->port(), 2);
        EXPECT_EQ(choice->transceiver(), host.transceiver_on(2));

        // The chosen port closed meanwhile: the choice falls back on the main one.
        host.close(2);
        // gone is not connected here, so the dialog has to be made to look at the open ports
        // again.
        choice->refresh();
        EXPECT_FALSE(choice->isVisible());
        EXPECT_EQ(choice->port(), 1);
        // And a port that is not open cannot be chosen.
        EXPECT_FALSE(choice->choose(2));
        EXPECT_EQ(choice->port(), 1);
    }
}

TEST_F(ToolPorts, TheTestDialogSendsOnTheChosenPortOnly) {
    LinBusTest dialog(host);
    pick(dialog, "COM2");
    // The field is read as hexadecimal: "10" gives identifier 0x10.
    QTest::keyClicks(child<QLineEdit>(dialog, "identifier"), "10");
    QTest::keyClicks(child<QLineEdit>(dialog, "master_data"), "1 2");
    click(dialog, "send");
    EXPECT_TRUE(host.wrote_header(2, 0x10));
    EXPECT_TRUE(host.written(1).empty());

    // Sent twice: the copy follows the first to its port, whatever is chosen meanwhile.
    const std::size_t frame_bytes = host.written(2).size();
    click(dialog, "send_twice");
    click(dialog, "send");
    pick(dialog, "COM1");
    // Four times the copy's delay, so the second frame has gone out by the time the bytes are
    // counted.
    QTest::qWait(LinBusTest::second_copy_ms * 4);
    // One frame from the first send and two from the second: the copy went to COM2 although COM1
    // was chosen before it was due.
    EXPECT_EQ(host.written(2).size(), 3 * frame_bytes);
    EXPECT_TRUE(host.written(1).empty());

    click(dialog, "wakeup");
    // Compares everything COM1 ever got, so the wake-up byte is also the first thing written
    // there.
    EXPECT_EQ(host.written(1), std::vector<std::uint8_t>{0x80});
}

TEST_F(ToolPorts, DiagnosticsAsksOnTheChosenPortAndStopsWhenItCloses) {
    // COM2 is a cluster's virtual bus: choosing it brings the nodes of its file.
    host.settings(2).device = "virtual:" + demo_ldf;
    // Settings count only from the next opening, so COM2 is opened anew. The host's opener still
    // supplies a scripted device; the virtual name only leads the dialog to the cluster's file.
    host.open(2);
    DiagDlg dialog(host);
    EXPECT_TRUE(dialog.nodes().empty());
    pick(dialog, "COM2");
    EXPECT_EQ(dialog.nodes().size(), 3u);
    child<QLineEdit>(dialog, "nad_edit")->setText("0x20");
    QComboBox* service = child<QComboBox>(dialog, "service_combo");
    // Selects by the item's data, so the label shown to the user may change freely.
    service->setCurrentIndex(service->findData("read-id"));
    child<QLineEdit>(dialog, "params_edit")->setText("0");
    host.gone = [&](std::uint8_t port) { dialog.port_gone(port); };
    click(dialog, "send_button");
    ASSERT_TRUE(dialog.busy());
    EXPECT_FALSE(combo_enabled(dialog));
    // 0x3c is the identifier of LIN's master request frame, which carries a diagnostic request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.wrote_header(2, 0x3c); }, 3000));
    EXPECT_TRUE(host.written(1).empty());

    // Another port going is none of its business.
    host.close(1);
    EXPECT_TRUE(dialog.busy());
    host.close(2);
    EXPECT_FALSE(dialog.busy());
    EXPECT_EQ(child<QLabel>(dialog, "result_label")->text(),
              "The bus was let go: the request was cancelled.");
    EXPECT_TRUE(combo_enabled(dialog));
}

TEST_F(ToolPorts, SimulateAnswersOnTheChosenPortOnly) {
    SimulateDlg dialog(host, demo_ldf);
    pick(dialog, "COM2");
    host.gone = [&](std::uint8_t port) { dialog.port_gone(port); };
    click(dialog, "button_start");
    ASSERT_TRUE(dialog.simulating());
    EXPECT_FALSE(combo_enabled(dialog));
    // Both buses carry the same header, so only the chosen port can explain the difference in what
    // is written.
    header_on(1, 0x20);
    header_on(2, 0x20);
    EXPECT_TRUE(host.written(1).empty());
    EXPECT_EQ(host.written(2).size(), 4u); // the slave's answer: data and checksum

    host.close(1);
    EXPECT_TRUE(dialog.simulating());
    host.close(2);
    EXPECT_FALSE(dialog.simulating());
    EXPECT_TRUE(child<QLabel>(dialog, "label_status")->text().startsWith("The bus was let go"));
    EXPECT_TRUE(combo_enabled(dialog));
}

TEST_F(ToolPorts, ReplaySendsOnTheChosenPortAndStopsWhenItCloses) {
    const std::string path = (dir.path / "bus.pcapng").string();
    {
        PcapngWriter writer(std::fopen(path.c_str(), "wb"), 1'798'621'200'000'000);
        // Offsets run from 0 to 39 × 0.005 = 0.195. The first replay shortens that with speed 20;
        // the second uses speed 1, so it is still under way when the ports close.
        for (int i = 0; i < 40; ++i) {
            LinFrameRecord r;
            r.header[1] = sync_byte;
            r.header[2] = protected_id(0x10);
            r.data_length = 1;
            r.data[0] = static_cast<std::uint8_t>(i);
            // The checksum goes right behind the data and is not counted in data_length. It covers
            // the identifier too: for i = 0 the sum is 0x50, inverted 0xAF.
            r.data[1] = enhanced_checksum(r.header[2], std::span(r.data, 1));
            r.checksum_model = ChecksumModel::enhanced;
            writer.write(r, i * 0.005);
        }
        // The file must be complete, and the writer gone with this block, before the dialog reads
        // it.
        writer.finish();
    }
    ReplayDlg dialog(host, path);
    dialog.findChild<QDoubleSpinBox*>("spin_speed")->setValue(20.0);
    pick(dialog, "COM2");
    click(dialog, "button_start");
    ASSERT_TRUE(dialog.replaying());
    EXPECT_FALSE(combo_enabled(dialog));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.replaying(); }, 5000));
    EXPECT_EQ(child<QLabel>(dialog, "label_status")->text(), "40 frames sent");
    EXPECT_TRUE(host.wrote_header(2, 0x10));
    EXPECT_TRUE(host.written(1).empty());
    EXPECT_TRUE(combo_enabled(dialog));

    dialog.findChild<QDoubleSpinBox*>("spin_speed")->setValue(1.0);
    host.gone = [&](std::uint8_t port) { dialog.port_gone(port); };
    click(dialog, "button_start");
    ASSERT_TRUE(dialog.replaying());
    host.close(1);
    EXPECT_TRUE(dialog.replaying());
    host.close(2);
    EXPECT_FALSE(dialog.replaying());
    EXPECT_TRUE(
        child<QLabel>(dialog, "label_status")->text().startsWith("The bus was let go after"));
}

// A cluster at 19.2 kbps: a master frame and a slave frame in one schedule table.
constexpr const char* small_ldf = "LIN_description_file;\n"
                                  "LIN_protocol_version = \"2.0\";\n"
                                  "LIN_language_version = \"2.0\";\n"
                                  "LIN_speed = 19.2 kbps;\n"
                                  "Nodes { Master: M, 1 ms, 0.1 ms; Slaves: S; }\n"
                                  "Signals { Cmd: 8, 5, M, S; Level: 8, 0, S, M; }\n"
                                  "Frames {\n"
                                  "  Command: 0x10, M, 2 { Cmd, 0; }\n"
                                  "  Status: 0x21, S, 2 { Level, 0; }\n"
                                  "}\n"
                                  "Schedule_tables { Fast { Command delay 10 ms; "
                                  "Status delay 10 ms; } }\n";

class RunPorts : public ToolPorts {
  protected:
    RunPorts() {
        const auto path = dir.path / "small.ldf";
        test::write_file(path, small_ldf);
        // The path is copied into the hook, as the local variable ends with the constructor.
        hooks.choose_file = [path](QWidget*) { return QString::fromStdString(path.string()); };
        hooks.show_error = [this](QWidget*, const QString& text) { errors << text; };
        hooks.show_file = [](QWidget*, const RuntimeTables&, const ldf::LDF&) {};
        // The base fixture's two openings are already noted; dropping them leaves only what a run
        // causes.
        host.made.clear();
    }
    // The ports the host built transceivers for, with their speed: "COM2 19200".
    QStringList made() const {
        QStringList out;
        for (const PortSettings& s : host.made)
            out << QString("%1 %2").arg(QString::fromStdString(s.port_name)).arg(s.baud_rate);
        return out;
    }

    LinFileDlg::Hooks hooks;
    // Dialogs are given this vector by name rather than a temporary, so it lives as long as the
    // fixture.
    std::vector<LinFrameRecord> trace;
    QStringList errors;
};

TEST_F(RunPorts, ARunOnTheSecondPortReopensAndRestoresItAndLeavesTheFirstAlone) {
    CTransceiver_Lin* first = host.transceiver_on(1);
    {
        LinFileDlg dialog(host, trace, hooks);
        pick(dialog, "COM2");
        ASSERT_TRUE(dialog.begin());
        EXPECT_EQ(dialog.run_port(), 2);
        EXPECT_TRUE(dialog.reopened_port());
        EXPECT_EQ(dialog.run_transceiver(), host.transceiver_on(2));
        EXPECT_EQ(host.transceiver_on(2)->settings().baud_rate, 19200u);

        click(dialog, "start_stop");
        ASSERT_TRUE(dialog.schedule_run()->running());
        EXPECT_FALSE(combo_enabled(dialog));
        // 0x21 is the table's second entry, so its header shows that the schedule moved on past
        // the first slot.
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.wrote_header(2, 0x21); }, 3000));
        click(dialog, "start_stop");
        EXPECT_TRUE(combo_enabled(dialog));
    }
    // One opening at the file's speed in begin(), one at the port's own speed when the dialog
    // goes; starting and stopping the schedule build nothing.
    EXPECT_EQ(made(), QStringList({"COM2 19200", "COM2 9600"}));
    EXPECT_EQ(host.transceiver_on(2)->settings().baud_rate, 9600u);
    EXPECT_EQ(host.transceiver_on(1), first);
    EXPECT_TRUE(host.written(1).empty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(RunPorts, AnotherPortChosenWhileStoppedTakesTheRunOver) {
    LinFileDlg dialog(host, trace, hooks);
    ASSERT_TRUE(dialog.begin());
    EXPECT_EQ(dialog.run_port(), 1);
    pick(dialog, "COM2");
    EXPECT_EQ(dialog.run_port(), 2);
    EXPECT_EQ(dialog.run_transceiver(), host.transceiver_on(2));
    // The order matters: COM1 is back at its own speed before COM2 is taken at the file's.
    EXPECT_EQ(made(), QStringList({"COM1 19200", "COM1 9600", "COM2 19200"}));

    // A port that cannot run at the file's speed gets its own settings back; the run stays.
    host.refused_port = 1;
    pick(dialog, "COM1");
    EXPECT_EQ(dialog.run_port(), 2);
    EXPECT_TRUE(dialog.runs());
    EXPECT_EQ(dialog.run_transceiver(), host.transceiver_on(2));
    EXPECT_EQ(child<QComboBox>(dialog, "port_combo")->currentText(), "COM2");
    EXPECT_EQ(child<QLabel>(dialog, "note")->text(), "baudrate not possible with this computer");
    EXPECT_EQ(host.transceiver_on(1)->settings().baud_rate, 9600u);
    // A transceiver with the right settings could still lack a device, so the opening at 9600 is
    // checked as well.
    EXPECT_TRUE(host.transceiver_on(1)->port_open());

    dialog.done(QDialog::Accepted);
    EXPECT_EQ(host.transceiver_on(2)->settings().baud_rate, 9600u);
    // The refusal was told in the dialog's note, not through the show_error hook.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(RunPorts, ThePortClosedUnderTheRunStopsItAndStaysClosed) {
    LinFileDlg dialog(host, trace, hooks);
    pick(dialog, "COM2");
    ASSERT_TRUE(dialog.begin());
    // Connected only after begin(), because reopening COM2 at the file's speed replaces its
    // transceiver through the host, which would call gone as well.
    host.gone = [&](std::uint8_t port) { dialog.port_gone(port); };
    click(dialog, "start_stop");
    ASSERT_TRUE(dialog.schedule_run()->running());
    host.close(1);
    EXPECT_TRUE(dialog.runs());
    host.close(2);
    EXPECT_FALSE(dialog.runs());
    EXPECT_EQ(child<QLabel>(dialog, "note")->text(), "The port was let go: the run was stopped.");
    EXPECT_EQ(child<QLabel>(dialog, "run_state")->text(), "Stopped");
    dialog.done(QDialog::Rejected);
    // Ending the dialog normally puts the port back at its own speed; one that was let go under
    // the run must not be opened again.
    EXPECT_EQ(host.transceiver_on(2), nullptr);
}

} // namespace
} // namespace tarvek
