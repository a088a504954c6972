/*
 * Exercises the LIN test dialog and the serial port setup dialog through their real widgets: keys
 * are typed, buttons clicked, and the effect is read from the device, the transceiver or the
 * settings file. Most bus tests run on a scripted device that logs its events, which frames()
 * turns into lists of bytes to compare; the others use a virtual bus or a pseudo terminal. A test
 * starts the host first if it needs a running transceiver, then builds the dialog on that host.
 * Delayed effects are awaited by running the event loop, since Qt timers do not fire otherwise.
 */
#include <gtest/gtest.h>

#include "gui_app.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/test_host.h"
#include "device/open_device.h"
#include "frame_records.h"
#include "gui/lin_bus_test.h"
#include "gui/serial_port_setup.h"
#include "lin/lin_rules.h"
#include "serial/pty_pair.h"
#include "serial/termios2.h"
#include "sim/virtual_bus.h"

namespace tarvek {
namespace {

using Kind = ScriptedDevice::Event::Kind;
// Marks a break in a frame's list of ints. It lies above 0xFF, so it can't be mistaken for a data
// byte.
constexpr int brk = 0x100;

class DialogTest : public ::testing::Test {
  protected:
    // Runs once per test suite, and the two aliases of this fixture below form suites of their
    // own, so gui_app() is called again for each. Widgets can't be constructed before the
    // application object exists.
    static void SetUpTestSuite() { tarvek::test::gui_app(); }

    static std::string test_name() {
        return ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    // A running transceiver without a receive thread, as the main window would hold.
    static PortSettings running(std::uint32_t baud = 19200) {
        // The break and delimiter lengths differ from the 0 and 0 that the setup dialog shows
        // without a transceiver, so a test can tell taken-over settings from defaults. Tests that
        // read received records set open_flag to 1 afterwards.
        PortSettings s;
        s.port_name = "COM1";
        s.port_number = 1;
        s.baud_rate = baud;
        s.break_bits = 21;
        s.delimiter_bits = 2;
        s.open_flag = 0;
        return s;
    }

    template <typename T> static T* child(QWidget& parent, const char* name) {
        T* w = parent.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    static void click(QWidget& parent, const char* name) {
        QAbstractButton* b = child<QAbstractButton>(parent, name);
        // child() has already recorded the failure for a missing button; the check lets the rest
        // of the test run.
        if (b) QTest::mouseClick(b, Qt::LeftButton);
    }

    // The frames written since `from`: a break starts a frame, the writes after it belong
    // to it; a write without a break (the wake-up byte) is a frame of its own.
    static std::vector<std::vector<int>> frames(const ScriptedDevice& device,
                                                std::size_t from = 0) {
        // The first write after a break joins the break's entry and clears after_break; a further
        // write without a new break starts another entry. A frame sent as break, then 0x55 0x50
        // 0x11 in one write, gives {brk, 0x55, 0x50, 0x11}, while a lone 0x80 gives {0x80}.
        // Splitting a frame over several writes in the transceiver would therefore change what the
        // tests compare.
        std::vector<std::vector<int>> out;
        bool after_break = false;
        // Works on the list fetched once here, so the size and the entries stay consistent during
        // the loop.
        const auto events = device.events();
        for (std::size_t i = from; i < events.size(); ++i) {
            if (events[i].kind == Kind::break_on) {
                out.push_back({brk});
                after_break = true;
            } else if (events[i].kind == Kind::write) {
                if (!after_break) out.emplace_back();
                out.back().insert(out.back().end(), events[i].bytes.begin(), events[i].bytes.end());
                after_break = false;
            }
        }
        return out;
    }

    // Lets the event loop run until `done` holds or `timeout_ms` passed; true when it held.
    static bool wait_for(const std::function<bool()>& done, int timeout_ms = 5000) {
        QElapsedTimer elapsed;
        elapsed.start();
        // The condition is tested before the time, so one that already holds returns true without
        // waiting. qWait processes events between the tests, which lets the dialog's timers run.
        while (!done()) {
            if (elapsed.elapsed() > timeout_ms) return false;
            QTest::qWait(5);
        }
        return true;
    }

    // Runs `action`, which opens a message box; a timer reads the box's text and closes it.
    static QString close_message_box(const std::function<void()>& action) {
        // A modal box keeps `action` from returning until it is closed, so the closing has to come
        // from a timer that fires inside the box's own event loop. Polling every 10 ms also covers
        // a box that opens late. The text stays empty when no box appeared, which makes the
        // callers' contains() checks fail; with several boxes in a row the last text is returned.
        QString text;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                box->done(QMessageBox::Ok);
            }
        });
        timer.start();
        action();
        timer.stop();
        return text;
    }
};

using LinBusTestDialog = DialogTest;
using PortSetupDialog = DialogTest;

TEST_F(LinBusTestDialog, ControlsAtConstruction) {
    TestHost host(test_name());
    LinBusTest dialog(host);
    EXPECT_EQ(dialog.windowTitle(), "LIN TestRoutines");
    // The ampersands are part of the label text: they mark the keyboard mnemonics, so moving one
    // changes a shortcut and fails here.
    const std::vector<std::pair<const char*, const char*>> texts = {
        {"identifier_label", "&ID-Byte(HEX):"},
        {"length_label", "&Length"},
        {"master_data_label", "Master-&Data:"},
        {"hint", "select Dataformat, seperat through blanks!"},
    };
    for (const auto& [name, text] : texts) {
        QLabel* label = child<QLabel>(dialog, name);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), text);
    }
    const std::vector<std::pair<const char*, const char*>> buttons = {
        {"hex_byte", "&HEX-Byte"},
        {"decimal_byte", "decimal-&Byte"},
        {"decimal_integer", "deci&mal-Integer"},
        {"classic", "cl&assic"},
        {"enhanced", "e&nhanced"},
        {"send_twice", "s&end twice"},
        {"testframe", "&Testframe"},
        {"send", "&send"},
        {"wakeup", "&WakeUp"},
        {"sleep", "Slee&p"},
        {"cancel", "&Cancel"},
    };
    // Radio buttons, the check box and push buttons are looked up through their common base class,
    // so one table covers all of them.
    for (const auto& [name, text] : buttons) {
        QAbstractButton* b = child<QAbstractButton>(dialog, name);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->text(), text);
    }
    EXPECT_EQ(child<QWidget>(dialog, "dataformat")->property("title").toString(), "Dataformat");
    EXPECT_EQ(child<QWidget>(dialog, "checksum")->property("title").toString(), "Checksum");
    EXPECT_TRUE(child<QRadioButton>(dialog, "hex_byte")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(dialog, "classic")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(dialog, "send_twice")->isChecked());
    EXPECT_EQ(child<QLineEdit>(dialog, "identifier")->text(), "");
    EXPECT_EQ(child<QLineEdit>(dialog, "length")->text(), "0");
    // 40 characters leave room for eight hex bytes with blanks between them, which take 23.
    EXPECT_EQ(child<QLineEdit>(dialog, "master_data")->maxLength(), 40);
    EXPECT_EQ(child<QLineEdit>(dialog, "identifier")->maxLength(), 2);
    QLabel* hint = child<QLabel>(dialog, "hint");
    EXPECT_EQ(hint->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_TRUE(hint->alignment() & Qt::AlignHCenter);
}

TEST_F(LinBusTestDialog, SendPutsTheTypedFrameOnTheWire) {
    struct Case {
        const char* format;
        const char* data;
        const char* id;
        const char* model;
        QString length;
        std::vector<int> wire;
        std::uint8_t expected_length;
    };
    // The wire bytes follow the LIN rules. Identifier 0x10 gets its parity bits and becomes 0x50.
    // The classic checksum inverts the sum of the data: 0x11 + 0x22 + 0x33 = 0x66 gives 0x99. The
    // enhanced one also adds the protected identifier: 0x32 + 0x2C + 0x01 + 0x02 + 0x00 = 0x61
    // gives 0x9E. Decimal integers take two bytes each, low byte first, so 300 is 2C 01 and the
    // length is 4 for two numbers. The decimal byte format also reads 0x10 as hex and 017 as octal
    // 15.
    const std::vector<Case> cases = {
        {"hex_byte",
         "11 22 33",
         "10",
         "classic",
         "3",
         {brk, 0x55, 0x50, 0x11, 0x22, 0x33, 0x99},
         3},
        {"decimal_integer",
         "300 2",
         "32",
         "enhanced",
         "4",
         {brk, 0x55, 0x32, 0x2C, 0x01, 0x02, 0x00, 0x9E},
         4},
        {"decimal_byte",
         "0x10 017 9",
         "20",
         "classic",
         "3",
         {brk, 0x55, 0x20, 0x10, 0x0F, 0x09, 0xD7},
         3},
        {"hex_byte",
         "1 2 3 4 5 6 7 8",
         "3c",
         "classic",
         "8",
         {brk, 0x55, 0x3C, 1, 2, 3, 4, 5, 6, 7, 8, 0xDB},
         0},
        // An empty text leaves "&Length" at 0: the header alone, no checksum.
        {"hex_byte", "", "3d", "enhanced", "0", {brk, 0x55, 0x7D}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        // A new host and dialog for each case, because a dialog keeps its length and bytes when
        // the text is cleared; the case with empty text would otherwise send those of the case
        // before.
        TestHost host(test_name());
        host.start(running());
        LinBusTest dialog(host);
        click(dialog, c.format);
        click(dialog, c.model);
        QTest::keyClicks(child<QLineEdit>(dialog, "identifier"), c.id);
        QTest::keyClicks(child<QLineEdit>(dialog, "master_data"), c.data);
        EXPECT_EQ(child<QLineEdit>(dialog, "length")->text(), c.length);
        // Counted after the typing and before the click, so the comparison covers just what the
        // click writes.
        const std::size_t before = host.devices.back()->events().size();
        click(dialog, "send");
        EXPECT_EQ(frames(*host.devices.back(), before), std::vector<std::vector<int>>{c.wire});
        EXPECT_EQ(host.transceiver()->expected_length(), c.expected_length);
        EXPECT_EQ(host.transceiver()->send_twice(), 0);
    }
}

TEST_F(LinBusTestDialog, ParsingFollowsTextAndFormatAndTellsWhereItStopped) {
    TestHost host(test_name());
    host.start(running());
    LinBusTest dialog(host);
    auto* data = child<QLineEdit>(dialog, "master_data");
    auto* length = child<QLineEdit>(dialog, "length");
    auto* note = child<QLabel>(dialog, "parse_note");
    QTest::keyClicks(data, "10 20 zz 30");
    // Reading stops at the first word that is no number: 10 and 20 count, and "zz 30" is quoted as
    // the unread rest although 30 alone would be valid.
    EXPECT_EQ(length->text(), "2");
    EXPECT_TRUE(note->text().contains("2 values read")) << note->text().toStdString();
    EXPECT_TRUE(note->text().contains("\"zz 30\"")) << note->text().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // no message box

    // A text that is read to its end has to take the earlier note away.
    data->setText("10 20");
    EXPECT_EQ(note->text(), "");
    // A format click reads the same text again: now as decimal numbers.
    click(dialog, "decimal_byte");
    EXPECT_EQ(length->text(), "2");
    // Clearing the text keeps the length and the bytes: "&send" sends them as they were.
    data->clear();
    EXPECT_EQ(length->text(), "2");
    // The bytes sent show which reading was kept: "10 20" as decimal is 0x0A 0x14, not 0x10 0x20.
    // Their sum 0x1E gives the classic checksum 0xE1, and identifier 1 becomes 0xC1 with both
    // parity bits set.
    QTest::keyClicks(child<QLineEdit>(dialog, "identifier"), "1");
    const std::size_t before = host.devices.back()->events().size();
    click(dialog, "send");
    EXPECT_EQ(frames(*host.devices.back(), before),
              (std::vector<std::vector<int>>{{brk, 0x55, 0xC1, 0x0A, 0x14, 0xE1}}));
}

TEST_F(LinBusTestDialog, SendTwiceSendsTheSameFrameAgainLater) {
    TestHost host(test_name());
    host.start(running());
    LinBusTest dialog(host);
    ScriptedDevice& device = *host.devices.back();
    QTest::keyClicks(child<QLineEdit>(dialog, "identifier"), "10");
    QTest::keyClicks(child<QLineEdit>(dialog, "master_data"), "1 2");
    click(dialog, "enhanced");
    click(dialog, "send_twice");
    // All later checks scan from this same position, so they see the first frame and its copy
    // together.
    const std::size_t before = device.events().size();
    QElapsedTimer elapsed;
    // Started before the click, so the measured time can't come out shorter than the real delay of
    // the copy.
    elapsed.start();
    click(dialog, "send");
    // The copy waits for its timer: only the first frame is out when the click returns.
    EXPECT_EQ(frames(device, before).size(), 1u);
    EXPECT_EQ(host.transceiver()->send_twice(), 1);
    EXPECT_EQ(host.transceiver()->expected_length(), 0);
    // Waits for the frame count instead of a fixed time, so a slow machine delays the test but
    // does not fail it.
    ASSERT_TRUE(wait_for([&] { return frames(device, before).size() >= 2; }));
    EXPECT_GE(elapsed.elapsed(), 10); // generous: the timer's period is 20 ms
    // Enhanced checksum: 0x50 + 1 + 2 = 0x53, inverted 0xAC. Both frames must be equal down to
    // this byte.
    const std::vector<int> frame = {brk, 0x55, 0x50, 1, 2, 0xAC};
    EXPECT_EQ(frames(device, before), (std::vector<std::vector<int>>{frame, frame}));
    EXPECT_EQ(host.transceiver()->expected_length(), 8);
    // No third copy follows.
    QTest::qWait(60);
    // The 60 ms are three timer periods, enough for a timer that wrongly kept repeating to show a
    // third frame.
    EXPECT_EQ(frames(device, before).size(), 2u);
}

TEST_F(LinBusTestDialog, FixedFrames) {
    TestHost host(test_name());
    host.start(running());
    LinBusTest dialog(host);
    ScriptedDevice& device = *host.devices.back();
    const std::size_t before = device.events().size();
    // Enhanced is chosen first and classic before the second test frame, so one run shows which of
    // the fixed frames follow the choice.
    click(dialog, "enhanced");
    click(dialog, "testframe");
    EXPECT_EQ(host.transceiver()->expected_length(), 4);
    click(dialog, "sleep");
    EXPECT_EQ(host.transceiver()->expected_length(), 8);
    click(dialog, "wakeup");
    click(dialog, "classic");
    click(dialog, "testframe");
    // The test frame's data sums to 0x99: classic gives 0x66, and enhanced adds the identifier
    // 0x20 for 0xB9 and gives 0x46. The sleep frame ends in 0xFF, the inverted sum of eight zeros,
    // although enhanced was chosen; with the identifier 0x3C added it would be 0xC3. The wake-up
    // is a bare byte with neither break nor sync.
    EXPECT_EQ(frames(device, before),
              (std::vector<std::vector<int>>{{brk, 0x55, 0x20, 0x00, 0x22, 0x33, 0x44, 0x46},
                                             {brk, 0x55, 0x3C, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF},
                                             {0x80},
                                             {brk, 0x55, 0x20, 0x00, 0x22, 0x33, 0x44, 0x66}}));
}

TEST_F(LinBusTestDialog, CancelClosesAndNoBusIsTold) {
    TestHost host(test_name());
    LinBusTest dialog(host);
    dialog.show();
    click(dialog, "send");
    // The host was not started, so there is no transceiver to send on; the dialog has to say so in
    // its status text.
    EXPECT_FALSE(child<QLabel>(dialog, "send_status")->text().isEmpty());
    click(dialog, "cancel");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // The close box ends it the same way, and a pending second copy goes with the dialog.
    host.start(running());
    // Held by pointer so that the test can destroy the dialog while its second send is still
    // pending.
    auto second = std::make_unique<LinBusTest>(host);
    second->show();
    click(*second, "send_twice");
    click(*second, "send");
    EXPECT_TRUE(second->close());
    EXPECT_EQ(second->result(), QDialog::Rejected);
    second.reset();
    QTest::qWait(60);
    // Counts from the start of the device's log: the first send must be there, and the copy must
    // not come from a timer that outlived the dialog.
    EXPECT_EQ(frames(*host.devices.back()).size(), 1u);
}

TEST_F(LinBusTestDialog, WorksOnTheVirtualBus) {
    TestHost host(test_name());
    // The transceiver and the virtual bus both run on the steady clock, so the echo arrives in
    // real time while wait_for() runs.
    host.transceiver_clock = &SteadyClock::instance();
    host.opener = standard_device_opener(SteadyClock::instance());
    PortSettings s = running();
    s.device = "virtual";
    // This test needs the receive path, which the settings from running() leave off.
    s.open_flag = 1;
    host.start(s);
    ASSERT_TRUE(host.transceiver()->port_open());
    LinBusTest dialog(host);
    QTest::keyClicks(child<QLineEdit>(dialog, "identifier"), "10");
    QTest::keyClicks(child<QLineEdit>(dialog, "master_data"), "1 2");
    click(dialog, "send");
    // The bus echoes the frame; the receive path makes a record of it.
    LinFrameRecord record{};
    ASSERT_TRUE(wait_for([&] { return test::take_record(host.transceiver()->queue(), record); }));
    EXPECT_EQ(record.data_length, 2);
    EXPECT_EQ(record.data[0], 1);
    EXPECT_EQ(record.data[1], 2);
}

// Sends three kinds of frame into a running schedule and requires that each record stays intact,
// the polled frames before and after the send included.
TEST_F(LinBusTestDialog, ASendLeavesTheRestOfTheLogAsTheBusSentIt) {
    // A healthy bus whose master polls two slaves of eight bytes each.
    BusTables tables;
    for (std::uint8_t id : {0x10, 0x30}) {
        SimSlave s;
        s.id = id;
        s.data = {1, 2, 3, 4, 5, 6, 7, 8};
        tables.slaves.push_back(s);
    }
    tables.schedule = {SimSlot{0x10, 5'000}, SimSlot{0x30, 5'000}};
    TestHost host(test_name());
    host.transceiver_clock = &SteadyClock::instance();
    // The opener builds the bus from `tables`, which is declared before `host` and so is destroyed
    // after it.
    host.opener = [&](const DeviceRequest& request, const MessageSink&) {
        return std::make_unique<VirtualBus>(tables, SteadyClock::instance(), request.line);
    };
    PortSettings s = running();
    s.open_flag = 1;
    host.start(s);
    LinBusTest dialog(host);

    // Runs the action, gives the bus 150 ms to go on polling and empties the queue. The records
    // thus cover the traffic since the previous call, not just the frame sent.
    const auto records_after = [&](const std::function<void()>& action) {
        action();
        QTest::qWait(150);
        std::vector<LinFrameRecord> records;
        test::take_records(host.transceiver()->queue(), records, 10'000);
        return records;
    };
    const auto typed = [&] {
        QTest::keyClicks(child<QLineEdit>(dialog, "identifier"), "15");
        QTest::keyClicks(child<QLineEdit>(dialog, "master_data"), "01 02 03");
        click(dialog, "send");
    };
    const auto header_alone = [&] {
        // 0x30 codes eight bytes, the length its slave answers with.
        child<QLineEdit>(dialog, "identifier")->setText("30");
        // The identifier is replaced with setText because the field still holds "15" and takes no
        // more than two characters.
        child<QLineEdit>(dialog, "master_data")->clear();
        // Clearing the data keeps the length of 3 from the typed frame, so the 0 has to be set
        // after it to get a header without data.
        child<QLineEdit>(dialog, "length")->setText("0");
        click(dialog, "send");
    };
    const auto testframe = [&] { click(dialog, "testframe"); };
    // The order matters: the header-alone step replaces what the typed step left in the fields.
    for (const auto& [what, action] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"typed frame", typed}, {"header alone", header_alone}, {"testframe", testframe}}) {
        const auto records = records_after(action);
        // Guards the loop below, which would pass on an empty list if the bus had gone silent.
        ASSERT_GT(records.size(), 10u) << what;
        for (const LinFrameRecord& r : records) {
            EXPECT_EQ(r.state, FrameState::ok) << what << ", identifier " << int(r.header[2]);
            // The header holds the identifier with its parity bits, 0xF0 for 0x30. A slave's
            // answer cut short by the send would show here as fewer than eight bytes.
            if (r.header[2] == protected_id(0x30)) {
                EXPECT_EQ(r.data_length, 8) << what;
            }
        }
    }
}

// With no transceiver to read settings from, the dialog falls back to its own defaults.
TEST_F(PortSetupDialog, DefaultsWithoutATransceiver) {
    TestHost host(test_name());
    Serial_Port_Setup dialog(host);
    EXPECT_EQ(dialog.windowTitle(), "Serial Setup");
    const std::vector<std::pair<const char*, const char*>> combos = {
        {"port_number", "Port 1"}, {"com_port", "COM2"}, {"baudrate", "14400"},
        {"parity", "None"},        {"data_bits", "8"},   {"stop_bits", "1"},
        {"device", "/dev/ttyS1"},
    };
    for (const auto& [name, text] : combos)
        EXPECT_EQ(child<QComboBox>(dialog, name)->currentText(), text);
    EXPECT_EQ(child<QComboBox>(dialog, "baudrate")->count(), 17);
    // The two close rates sit next to each other in the list; the test of OK below picks 10400 by
    // this index 7.
    EXPECT_EQ(child<QComboBox>(dialog, "baudrate")->itemText(7), "10400");
    EXPECT_EQ(child<QComboBox>(dialog, "baudrate")->itemText(8), "10417");
    EXPECT_EQ(child<QComboBox>(dialog, "parity")->itemText(4), "Space");
    EXPECT_EQ(child<QLineEdit>(dialog, "timeout")->text(), "500");
    EXPECT_EQ(child<QLineEdit>(dialog, "sync_break")->text(), "0");
    EXPECT_EQ(child<QLineEdit>(dialog, "sync_delimiter")->text(), "0");
    EXPECT_EQ(child<QPushButton>(dialog, "ok")->text(), "OK");
    EXPECT_EQ(child<QPushButton>(dialog, "cancel")->text(), "Abbrechen");
    for (const char* label : {"Port number", "Com Port", "Baudrate", "Parity", "Data Bits",
                              "Stop Bits", "Timeout in ms", "SyncBreak", "SynDel"}) {
        // These labels are searched by text among all QLabels, so the test does not depend on
        // their object names.
        bool found = false;
        for (QLabel* l : dialog.findChildren<QLabel*>())
            found |= l->text() == label;
        EXPECT_TRUE(found) << label;
    }
}

TEST_F(PortSetupDialog, ShowsTheRunningSettingsAndCancelLeavesThem) {
    TestHost host(test_name());
    host.start(running());
    CTransceiver_Lin* before = host.transceiver();
    Serial_Port_Setup dialog(host);
    EXPECT_EQ(child<QComboBox>(dialog, "com_port")->currentText(), "COM1");
    EXPECT_EQ(child<QComboBox>(dialog, "baudrate")->currentText(), "19200");
    EXPECT_EQ(child<QLineEdit>(dialog, "sync_break")->text(), "21");
    EXPECT_EQ(child<QLineEdit>(dialog, "sync_delimiter")->text(), "2");
    dialog.show();
    // Changes a field first, so that cancelling has something to discard.
    child<QComboBox>(dialog, "baudrate")->setCurrentIndex(0);
    click(dialog, "cancel");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The same pointer and an empty log show that the transceiver was neither replaced nor
    // rebuilt, and the missing profile file that nothing was saved.
    EXPECT_EQ(host.transceiver(), before);
    EXPECT_TRUE(host.log.empty());
    EXPECT_FALSE(std::filesystem::exists(host.profile_path()));
}

TEST_F(PortSetupDialog, OkReplacesTheTransceiverAndWritesTheKeys) {
    TestHost host(test_name());
    host.start(running());
    Serial_Port_Setup dialog(host);
    dialog.show();
    // Started on COM1, so one key press down lands on COM2. The key goes through the combo box's
    // own handling, as a user's choice does.
    auto* com = child<QComboBox>(dialog, "com_port");
    // Choosing another port shows the device that port maps to.
    QTest::keyClick(com, Qt::Key_Down);
    EXPECT_EQ(com->currentText(), "COM2");
    EXPECT_EQ(child<QComboBox>(dialog, "device")->currentText(), "/dev/ttyS1");
    child<QComboBox>(dialog, "device")->setCurrentText("virtual");
    child<QComboBox>(dialog, "baudrate")->setCurrentIndex(7);
    auto* brk_edit = child<QLineEdit>(dialog, "sync_break");
    // The field shows 21 and takes two digits, so without clearing it the typed 14 would not fit.
    brk_edit->clear();
    QTest::keyClicks(brk_edit, "14");
    click(dialog, "ok");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The old transceiver is destroyed before the new one is made, so the two never hold a port at
    // the same time.
    EXPECT_EQ(host.log, (std::vector<std::string>{"destroy", "make", "take"}));
    ASSERT_EQ(host.made.size(), 1u);
    EXPECT_EQ(host.transceiver()->settings().baud_rate, 10400u);
    EXPECT_EQ(host.transceiver()->settings().port_name, "COM2");
    EXPECT_EQ(host.transceiver()->settings().break_bits, 14u);
    EXPECT_EQ(host.requests.back().device, "virtual");
    std::ifstream in(host.profile_path());
    std::stringstream text;
    text << in.rdbuf();
    // The changed values are saved along with the delimiter length of 2, which came from the
    // running settings untouched. The last entry keeps the device chosen for COM2. The line ends
    // are part of the search, so a value such as 104000 would not match.
    for (const char* line : {"Baudrate=10400\n", "Port=COM2\n", "Length in Bit of SyncBreak=14\n",
                             "Length in Bit of SyncBreakDelimiter=2\n", "COM2=virtual\n"})
        EXPECT_NE(text.str().find(line), std::string::npos) << line << " in\n" << text.str();
}

TEST_F(PortSetupDialog, OkIsRefusedWithAMessageWhileAChoiceIsMissing) {
    TestHost host(test_name());
    host.start(running(10000)); // a rate the list does not hold
    CTransceiver_Lin* before = host.transceiver();
    Serial_Port_Setup dialog(host);
    dialog.show();
    // A rate missing from the list leaves nothing selected rather than a nearby rate, and OK must
    // not guess one.
    EXPECT_EQ(child<QComboBox>(dialog, "baudrate")->currentIndex(), -1);
    QString shown = close_message_box([&] { click(dialog, "ok"); });
    EXPECT_TRUE(shown.contains("Baudrate")) << shown.toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(host.transceiver(), before);

    // With a rate chosen, the next refusal can come from the emptied delimiter field alone.
    child<QComboBox>(dialog, "baudrate")->setCurrentIndex(9);
    child<QLineEdit>(dialog, "sync_delimiter")->clear();
    shown = close_message_box([&] { click(dialog, "ok"); });
    EXPECT_TRUE(shown.contains("SynDel")) << shown.toStdString();
    EXPECT_TRUE(dialog.isVisible());
    // Two refusals in, the host has still not been asked to destroy or make a transceiver: the
    // checks come before any change.
    EXPECT_TRUE(host.log.empty());

    // The edits take two digits; what is typed beyond 50 is refused on OK.
    auto* edit = child<QLineEdit>(dialog, "sync_delimiter");
    // The x and the minus sign are rejected, 5 and 1 fill the two places, and 2 and 3 no longer
    // fit, leaving 51. That is one above the limit, so it passes the typing filter and has to be
    // caught on OK.
    QTest::keyClicks(edit, "x-5123");
    EXPECT_EQ(edit->text(), "51");
    shown = close_message_box([&] { click(dialog, "ok"); });
    EXPECT_TRUE(shown.contains("0 to 50 for \"SynDel\"")) << shown.toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(host.log.empty());
}

TEST_F(PortSetupDialog, AfterOkAPseudoTerminalRunsAtTheChosenRate) {
    // Neither rate is one of the standard termios speeds, so both need the custom speed setting;
    // they are close enough that rounding one to the other would show.
    for (const std::uint32_t rate : {10400u, 10417u}) {
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        TestHost host(test_name());
        host.opener = standard_device_opener(host.clock);
        Serial_Port_Setup dialog(host);
        dialog.show();
        // The terminal's path is new for each run and not in the list, so it is entered as text.
        child<QComboBox>(dialog, "device")->setCurrentText(QString::fromStdString(pty.path()));
        child<QComboBox>(dialog, "baudrate")->setCurrentText(QString::number(rate));
        child<QLineEdit>(dialog, "sync_break")->setText("13");
        child<QLineEdit>(dialog, "sync_delimiter")->setText("1");
        // Opened before the transceiver takes the port exclusively; it sees the same termios.
        const int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, and
        // O_NONBLOCK keeps open from waiting for a carrier.
        ASSERT_GE(fd, 0);
        click(dialog, "ok");
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << rate;
        ASSERT_TRUE(host.transceiver() && host.transceiver()->port_open())
            << host.messages.messages.size();
        Termios2 tio{};
        ASSERT_EQ(::ioctl(fd, tcgets2_request, &tio), 0);
        ::close(fd);
        // Read back from the kernel through the second descriptor, so this checks the speed in
        // force and not just the value the dialog passed on.
        EXPECT_EQ(tio.c_ospeed, rate);
        EXPECT_EQ(tio.c_ispeed, rate);
        // In the speed bits of c_cflag this value tells the kernel to take the rate from the
        // numeric speed fields instead of a standard code.
        EXPECT_EQ(tio.c_cflag & CBAUD, termios2_bother) << rate;
        // Closes the port while the pseudo terminal still exists; `pty` goes at the end of this
        // round.
        host.set_transceiver(nullptr);
    }
}

// Every control lies inside the dialog and has room for its text. With
// TARVEK_SCREENSHOT_DIR set, the dialogs are also saved there as PNG files.
TEST_F(DialogTest, EveryControlIsShownWhole) {
    TestHost host(test_name());
    host.start(running());
    Serial_Port_Setup setup(host);
    LinBusTest test(host);
    // The unreadable "zz" brings up the parse note, so its place and size are checked too.
    child<QLineEdit>(test, "master_data")->setText("11 22 zz");
    const std::vector<std::pair<QDialog*, const char*>> dialogs = {{&setup, "port-setup.png"},
                                                                   {&test, "lin-test.png"}};
    for (const auto& [dialog, file] : dialogs) {
        SCOPED_TRACE(file);
        dialog->show();
        // The layout has to be applied before positions and sizes mean anything, so the checks
        // wait until the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        const QRect inside = dialog->rect();
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            // Skips hidden widgets and the inner parts of composite widgets, which have no name or
            // one that Qt gives with the prefix "qt_".
            if (!w->isVisible() || w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
                continue;
            // A nested control's position is relative to its parent, so it is mapped into the
            // dialog's coordinates before comparing.
            const QRect r(w->mapTo(dialog, QPoint(0, 0)), w->size());
            EXPECT_TRUE(inside.contains(r)) << w->objectName().toStdString();
            if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                qobject_cast<QComboBox*>(w)) {
                // The minimum size hint depends on the text and font, so a longer caption or
                // another font that no longer fits its control fails here.
                EXPECT_GE(w->width(), w->minimumSizeHint().width())
                    << w->objectName().toStdString();
                EXPECT_GE(w->height(), w->minimumSizeHint().height())
                    << w->objectName().toStdString();
            }
        }
        const QByteArray dir = qgetenv("TARVEK_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            EXPECT_TRUE(dialog->grab().save(QString::fromUtf8(dir) + "/" + file));
        }
    }
}

} // namespace
} // namespace tarvek
