/*
 * Drives the port setup through a plain struct of control values. A test builds a host, may start
 * a transceiver on it, and calls initialise before it reads or edits the controls. Edits go back
 * as a changed copy through set_controls; collect then gives either settings or a message, and
 * accept writes the profile and has the transceiver replaced. List controls hold an index into
 * their entries, with -1 for no selection, while time-out, break, delimiter and device are texts.
 * The last test checks the device listing against a made-up directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/port_setup.h"
#include "app/test_host.h"

namespace tarvek {
namespace {

namespace fs = std::filesystem;

// Call this only from a running test: outside one, GoogleTest gives a null current_test_info.
std::string test_name() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// Reads in binary so that line ends arrive unchanged. A file that cannot be opened gives an empty
// text, which the searches for expected lines then report.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// These values differ from the defaults shown without a transceiver (19200 against 14400, 200
// against 500, 13 and 2 against 0), so a test can tell where a shown value came from. The open
// flag is 0 so that a 1 seen later must have been set by the setup.
PortSettings running_settings() {
    PortSettings s;
    s.port_name = "COM1";
    s.port_number = 1;
    s.baud_rate = 19200;
    s.break_bits = 13;
    s.delimiter_bits = 2;
    s.timeout_ms = 200;
    s.open_flag = 0;
    return s;
}

TEST(PortSetup, DefaultsWithoutATransceiver) {
    TestHost host(test_name());
    PortSetup setup(host);
    EXPECT_EQ(setup.controls().timeout, "0"); // as constructed
    setup.initialise();
    const PortSetupControls& c = setup.controls();
    // The indexes are signed to leave room for -1. The cast would turn -1 into a huge index, so
    // these lookups hold only while an entry is selected.
    EXPECT_EQ(port_setup::port_number_entries[static_cast<std::size_t>(c.port_number)], "Port 1");
    EXPECT_EQ(port_setup::com_port_entries[static_cast<std::size_t>(c.com_port)], "COM2");
    EXPECT_EQ(port_setup::baudrate_entries[static_cast<std::size_t>(c.baudrate)], "14400");
    EXPECT_EQ(port_setup::parity_entries[static_cast<std::size_t>(c.parity)], "None");
    EXPECT_EQ(port_setup::data_bits_entries[static_cast<std::size_t>(c.data_bits)], "8");
    EXPECT_EQ(port_setup::stop_bits_entries[static_cast<std::size_t>(c.stop_bits)], "1");
    EXPECT_EQ(c.timeout, "500");
    EXPECT_EQ(c.sync_break, "0");
    EXPECT_EQ(c.sync_delimiter, "0");
    // With no device line in the profile, the port number less one names the device: COM2 gives
    // ttyS1.
    EXPECT_EQ(c.device, "/dev/ttyS1");
}

TEST(PortSetup, ShowsTheRunningTransceiversSettings) {
    TestHost host(test_name());
    // The mapping has to be in the profile before initialise fills the controls.
    host.profile().set_string(device_section, "COM1", "virtual");
    host.start(running_settings());
    PortSetup setup(host);
    setup.initialise();
    const PortSetupControls& c = setup.controls();
    EXPECT_EQ(c.com_port, 0);
    EXPECT_EQ(port_setup::baudrate_entries[static_cast<std::size_t>(c.baudrate)], "19200");
    EXPECT_EQ(c.sync_break, "13");
    EXPECT_EQ(c.sync_delimiter, "2");
    EXPECT_EQ(c.timeout, "200");
    EXPECT_EQ(c.device, "virtual"); // the profile's mapping of COM1
}

TEST(PortSetup, ShowCurrentSettingsLeavesWhatIsNotInTheListsUnselected) {
    // A lambda without captures converts to the plain function pointer, and the member pointer
    // picks the one index to compare.
    struct Case {
        void (*change)(PortSettings&);
        int PortSetupControls::*field;
        int expected;
    };
    // The baud rate must match exactly: 10400 and 10417 are neighbours at 7 and 8, and 10000 is
    // neither. Data bits count from 5, so 5 gives index 0 while 4 and 9 fall outside the list.
    // Parity and stop bits are themselves the index. Port names are compared with regard to case,
    // so "com1" selects nothing.
    const std::vector<Case> cases = {
        {[](PortSettings& s) { s.baud_rate = 10000; }, &PortSetupControls::baudrate, -1},
        {[](PortSettings& s) { s.baud_rate = 10400; }, &PortSetupControls::baudrate, 7},
        {[](PortSettings& s) { s.baud_rate = 10417; }, &PortSetupControls::baudrate, 8},
        {[](PortSettings& s) { s.parity = 4; }, &PortSetupControls::parity, 4},
        {[](PortSettings& s) { s.parity = 5; }, &PortSetupControls::parity, -1},
        {[](PortSettings& s) { s.data_bits = 5; }, &PortSetupControls::data_bits, 0},
        {[](PortSettings& s) { s.data_bits = 9; }, &PortSetupControls::data_bits, -1},
        {[](PortSettings& s) { s.data_bits = 4; }, &PortSetupControls::data_bits, -1},
        {[](PortSettings& s) { s.stop_bits = 1; }, &PortSetupControls::stop_bits, 1},
        {[](PortSettings& s) { s.stop_bits = 2; }, &PortSetupControls::stop_bits, -1},
        {[](PortSettings& s) { s.port_name = "COM6"; }, &PortSetupControls::com_port, 5},
        {[](PortSettings& s) { s.port_name = "com1"; }, &PortSetupControls::com_port, -1},
    };
    TestHost host(test_name());
    PortSetup setup(host);
    setup.initialise();
    // A stored time-out of 0 leaves the text as it was.
    PortSettings s = running_settings();
    s.timeout_ms = 0;
    setup.show_current_settings(s, 0);
    EXPECT_EQ(setup.controls().timeout, "500");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The same setup serves all rows, so each starts again from the full baseline. The rows
        // that expect -1 thereby also show that an earlier selection is cleared: parity 5 comes
        // right after parity 4 had selected index 4.
        s = running_settings();
        cases[i].change(s);
        setup.show_current_settings(s, 0);
        EXPECT_EQ(setup.controls().*cases[i].field, cases[i].expected) << "case " << i;
    }
}

TEST(PortSetup, PortNumberChangeShowsTheTransceiverAgain) {
    TestHost host(test_name());
    host.start(running_settings());
    PortSetup setup(host);
    setup.initialise();
    // set_controls takes the whole set, so an edit starts from a copy of the current one.
    PortSetupControls edited = setup.controls();
    edited.baudrate = 0;
    edited.sync_break = "20";
    setup.set_controls(edited);
    // The transceiver's values win over edits not yet accepted: index 0 and "20" give way to 19200
    // and 13.
    setup.port_number_changed(0);
    EXPECT_EQ(port_setup::baudrate_entries[static_cast<std::size_t>(setup.controls().baudrate)],
              "19200");
    EXPECT_EQ(setup.controls().sync_break, "13");

    // Both hosts live in the same test, so the second needs a name of its own.
    TestHost empty(test_name() + "-empty");
    PortSetup without(empty);
    without.initialise();
    without.set_controls(edited);
    without.port_number_changed(0);
    EXPECT_EQ(without.controls().baudrate, 0); // nothing to show: the edits stay
}

TEST(PortSetup, CollectsTheSettingsFromTheControls) {
    TestHost host(test_name());
    host.profile().set_string(device_section, "COM4", "/dev/ttyUSB3");
    PortSetup setup(host);
    setup.initialise();
    // Index 3 is COM4. The change also fetches that port's device line, and the copy taken below
    // carries both on to collect.
    setup.com_port_changed(3);
    EXPECT_EQ(setup.controls().device, "/dev/ttyUSB3");
    PortSetupControls c = setup.controls();
    c.baudrate = 7;
    c.parity = 3;
    c.data_bits = 0;
    c.stop_bits = 1;
    c.timeout = " 250 ";
    c.sync_break = "21";
    c.sync_delimiter = "2";
    setup.set_controls(c);
    const auto collected = setup.collect();
    // This must stop the test on failure, because the next line dereferences the optional.
    ASSERT_TRUE(collected.settings) << collected.message;
    const PortSettings& s = *collected.settings;
    EXPECT_EQ(s.port_name, "COM4");
    EXPECT_EQ(s.port_number, 4);
    EXPECT_EQ(s.open_flag, 1);
    // Baud rate and data bits come back as the values of their entries, 7 as 10400 and 0 as 5,
    // while parity and stop bits pass the index on. The blanks around 250 are dropped.
    EXPECT_EQ(s.baud_rate, 10400u);
    EXPECT_EQ(s.parity, 3);
    EXPECT_EQ(s.data_bits, 5);
    EXPECT_EQ(s.stop_bits, 1);
    EXPECT_EQ(s.timeout_ms, 250u);
    EXPECT_EQ(s.break_bits, 21u);
    EXPECT_EQ(s.delimiter_bits, 2u);
    EXPECT_EQ(s.device, "/dev/ttyUSB3");

    // An empty device text means the port's own device.
    c.device = "  ";
    setup.set_controls(c);
    // The result is the number less one again, ttyS3, and not the ttyUSB3 still mapped in the
    // profile: a blanked control is not filled from there.
    EXPECT_EQ(setup.collect().settings->device, "/dev/ttyS3");
}

TEST(PortSetup, TimeoutTextThatIsNotANumberGivesZero) {
    // After trimming, the text must be digits to its end, so signs and "12ab" give 0. 4294967295
    // is the largest 32-bit value. One more would wrap to 0 anyway, so the last row is the one
    // that tells a range check from wrapping: 99999999999 would wrap to 1215752191.
    const std::vector<std::pair<std::string, std::uint32_t>> cases = {
        {"500", 500},      {" 7\t", 7},        {"0", 0},
        {"", 0},           {"abc", 0},         {"12ab", 0},
        {"-5", 0},         {"+5", 0},          {"4294967295", 4294967295u},
        {"4294967296", 0}, {"99999999999", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(timeout_from_text(text), value) << text;
}

TEST(PortSetup, OkIsRefusedWithAMessageAndChangesNothing) {
    struct Case {
        void (*change)(PortSetupControls&);
        std::string message_part;
    };
    // Each row spoils one control of an otherwise acceptable set, so the message has to name that
    // control. 51 is the first number past the upper limit.
    const std::vector<Case> cases = {
        {[](PortSetupControls& c) { c.baudrate = -1; }, "\"Baudrate\""},
        {[](PortSetupControls& c) { c.com_port = -1; }, "\"Com Port\""},
        {[](PortSetupControls& c) { c.parity = -1; }, "\"Parity\""},
        {[](PortSetupControls& c) { c.data_bits = -1; }, "\"Data Bits\""},
        {[](PortSetupControls& c) { c.stop_bits = -1; }, "\"Stop Bits\""},
        {[](PortSetupControls& c) { c.sync_break = "51"; }, "0 to 50 for \"SyncBreak\""},
        {[](PortSetupControls& c) { c.sync_break = ""; }, "\"SyncBreak\""},
        {[](PortSetupControls& c) { c.sync_break = "-1"; }, "\"SyncBreak\""},
        {[](PortSetupControls& c) { c.sync_delimiter = "x"; }, "0 to 50 for \"SynDel\""},
        {[](PortSetupControls& c) { c.sync_delimiter = "100"; }, "\"SynDel\""},
        {[](PortSetupControls& c) { c.device = "COM9"; }, "\"Device\": COM9: the ports are"},
        {[](PortSetupControls& c) { c.device = "virtual:x.bus?master"; }, "\"Device\""},
        {[](PortSetupControls& c) { c.device = "virtual:"; }, "\"Device\""},
    };
    TestHost host(test_name());
    host.start(running_settings());
    // Kept to compare the address after the loop: the same object must still be in place.
    CTransceiver_Lin* running = host.transceiver();
    for (const Case& c : cases) {
        // A new setup for each row keeps one row's bad value out of the next, while the shared
        // host gathers any side effect of all rows.
        PortSetup setup(host);
        setup.initialise();
        PortSetupControls controls = setup.controls();
        c.change(controls);
        setup.set_controls(controls);
        MessageLog shown;
        EXPECT_FALSE(setup.accept(shown.sink()));
        ASSERT_EQ(shown.messages.size(), 1u);
        EXPECT_NE(shown.messages[0].find(c.message_part), std::string::npos) << shown.messages[0];
    }
    EXPECT_EQ(host.transceiver(), running);
    EXPECT_TRUE(host.log.empty());
    // The profile was never written before, so a refusal that saved even one key would have
    // created the file.
    EXPECT_FALSE(fs::exists(host.profile_path()));
}

TEST(PortSetup, OkWritesTheProfileAndReplacesTheTransceiver) {
    TestHost host(test_name());
    host.start(running_settings());
    PortSetup setup(host);
    setup.initialise();
    // Nothing changed: OK still replaces the transceiver.
    ASSERT_TRUE(setup.accept({}));
    // The order counts: the old transceiver is gone before its successor is made, and the host
    // takes the new one last.
    EXPECT_EQ(host.log, (std::vector<std::string>{"destroy", "make", "take"}));
    ASSERT_NE(host.transceiver(), nullptr);
    EXPECT_EQ(host.devices.size(), 2u); // a port of its own was opened for the new one
    ASSERT_EQ(host.made.size(), 1u);
    EXPECT_EQ(host.made[0].baud_rate, 19200u);
    // The running settings had 0 here, so the 1 comes from the setup.
    EXPECT_EQ(host.made[0].open_flag, 1);
    EXPECT_EQ(host.made[0].timeout_ms, 200u);

    PortSetupControls c = setup.controls();
    // Index 2 is COM3 and index 6 is 9600. The break and delimiter texts below are the two ends of
    // the permitted range, 0 and 50, and both must pass.
    c.com_port = 2;
    c.baudrate = 6;
    c.sync_break = "0";
    c.sync_delimiter = "50";
    c.device = "virtual";
    setup.set_controls(c);
    ASSERT_TRUE(setup.accept({}));
    EXPECT_EQ(host.requests.back().port_name, "COM3");
    EXPECT_EQ(host.requests.back().device, "virtual");
    EXPECT_EQ(host.requests.back().line.baud_rate, 9600u);

    const std::string text = slurp(host.profile_path());
    // Two device lines are expected because mappings are kept per port: COM1's stems from the
    // first OK, COM3's from the second.
    for (const char* line :
         {"[Port parameters]\n", "Baudrate=9600\n", "Port=COM3\n", "Length in Bit of SyncBreak=0\n",
          "Length in Bit of SyncBreakDelimiter=50\n", "[Devices]\n", "COM1=/dev/ttyS0\n",
          "COM3=virtual\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // Parity, data bits, stop bits and the time-out stay out of the profile.
    EXPECT_EQ(text.find("arity"), std::string::npos);
    // The first letter is left out so that the search finds the word with a capital or a small
    // one.
    EXPECT_EQ(text.find("imeout"), std::string::npos);
}

TEST(PortSetup, PresentDevicesInNaturalOrderThenTheVirtualBus) {
    // The process id keeps parallel runs apart, and the removal clears what an earlier process
    // with the same id may have left.
    const fs::path root = fs::temp_directory_path() / ("tarvek-dev-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "serial" / "by-id");
    for (const char* name : {"ttyS10", "ttyS2", "ttyS0", "ttyUSB1", "ttyUSB0", "ttyACM0", "tty1",
                             "null", "serial/by-id/usb-Maker_LIN-if00-port0"})
        std::ofstream(root / name) << "";
    const std::string r = root.string();
    // Names under by-id come first, then USB, ACM and S ports. Within a group numbers compare as
    // numbers, so ttyS2 precedes ttyS10, which plain text order would reverse. "tty1" and "null"
    // are not offered.
    EXPECT_EQ(present_devices(r),
              (std::vector<std::string>{r + "/serial/by-id/usb-Maker_LIN-if00-port0",
                                        r + "/ttyUSB0", r + "/ttyUSB1", r + "/ttyACM0",
                                        r + "/ttyS0", r + "/ttyS2", r + "/ttyS10", "virtual"}));
    fs::remove_all(root);
    // A directory that does not exist is no error; the virtual bus remains.
    EXPECT_EQ(present_devices(r), (std::vector<std::string>{"virtual"}));
}

} // namespace
} // namespace tarvek
