#include <gtest/gtest.h>

#include "app/startup_settings.h"
#include "scratch_dir.h"

namespace tarvek {
namespace {

using test::read_file;
using test::ScratchDir;
using test::write_file;

TEST(StartupSettings, EmptyProfileGivesAndWritesTheDefaults) {
    ScratchDir dir;
    const auto file = dir.path / "tarvek.ini";
    Profile profile(file.string());
    const StartupSettings s = read_startup_settings(profile);
    EXPECT_EQ(s.port.port_name, "COM1");
    EXPECT_EQ(s.port.port_number, 1);
    EXPECT_EQ(s.port.baud_rate, 19200u);
    EXPECT_EQ(s.port.break_bits, 13u);
    EXPECT_EQ(s.port.delimiter_bits, 1u);
    EXPECT_EQ(s.port.device, "");
    EXPECT_EQ(s.id_filter, "");
    EXPECT_TRUE(s.show_about());
    // The completed record.
    EXPECT_EQ(s.port.open_flag, 1);
    EXPECT_EQ(s.port.data_bits, 8);
    EXPECT_EQ(s.port.stop_bits, 0);
    EXPECT_EQ(s.port.parity, 0);
    EXPECT_EQ(s.port.timeout_ms, 200u);

    const std::string text = read_file(file);
    for (const char* line :
         {"[Port parameters]", "Port=COM1", "Baudrate=19200", "Length in Bit of SyncBreak=13",
          "Length in Bit of SyncBreakDelimiter=1"})
        EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("ID-Filter"), std::string::npos);
    EXPECT_EQ(text.find("Show welcome"), std::string::npos);
}

TEST(StartupSettings, StoredValuesAndThePortRule) {
    const struct {
        const char* profile;
        const char* port;
        int number;
        std::uint32_t baud;
        std::uint32_t break_bits;
        const char* file_has; // what the profile holds afterwards
    } cases[] = {
        {"Port=COM3\nBaudrate=9600\n", "COM3", 3, 9600, 13, "Port=COM3\n"},
        {"Port=COM6\nBaudrate=10400\n", "COM6", 6, 10400, 13, "Baudrate=10400\n"},
        // A seventh port, or a name that is not exactly COM1..COM6, gives COM1 at 19200
        // and leaves the profile as it is.
        {"Port=COM7\nBaudrate=9600\n", "COM1", 1, 19200, 13, "Port=COM7\n"},
        {"Port=com2\nBaudrate=9600\n", "COM1", 1, 19200, 13, "Port=com2\n"},
        {"Port=COM2 \nBaudrate=9600\n", "COM2", 2, 9600, 13, "Baudrate=9600\n"},
        {"Port=/dev/ttyUSB0\n", "COM1", 1, 19200, 13, "Port=/dev/ttyUSB0\n"},
        // A stored 0 is replaced by its default, in the file too.
        {"Port=COM2\nBaudrate=0\nLength in Bit of SyncBreak=0\n", "COM2", 2, 19200, 13,
         "Length in Bit of SyncBreak=13\n"},
        {"Port=COM2\nBaudrate=x\n", "COM2", 2, 19200, 13, "Baudrate=19200\n"},
        {"Port=\nLength in Bit of SyncBreak=20\n", "COM1", 1, 19200, 20, "Port=COM1\n"},
        // A negative number is never used, but stays as the user wrote it.
        {"Port=COM4\nBaudrate=-5\n", "COM4", 4, 19200, 13, "Baudrate=-5\n"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const auto file = dir.path / "tarvek.ini";
        write_file(file, std::string("[Port parameters]\n") + c.profile);
        Profile profile(file.string());
        const StartupSettings s = read_startup_settings(profile);
        EXPECT_EQ(s.port.port_name, c.port) << c.profile;
        EXPECT_EQ(s.port.port_number, c.number) << c.profile;
        EXPECT_EQ(s.port.baud_rate, c.baud) << c.profile;
        EXPECT_EQ(s.port.break_bits, c.break_bits) << c.profile;
        EXPECT_NE(read_file(file).find(c.file_has), std::string::npos) << c.profile << "\n--\n"
                                                                       << read_file(file);
    }
}

TEST(StartupSettings, FilterWelcomeFlagAndTheDeviceOfThePort) {
    ScratchDir dir;
    const auto file = dir.path / "tarvek.ini";
    write_file(file, "[Port parameters]\nPort=COM2\nID-Filter=3c 10\n"
                     "Show welcome dialog on start up=1\n"
                     "[devices]\nCOM1=/dev/ttyUSB0\ncom2=virtual:/tmp/x.bus\n");
    Profile profile(file.string());
    const StartupSettings s = read_startup_settings(profile);
    EXPECT_EQ(s.id_filter, "3c 10");
    EXPECT_FALSE(s.show_about());
    EXPECT_EQ(s.port.device, "virtual:/tmp/x.bus");
    EXPECT_EQ(port_device(profile, "COM1"), "/dev/ttyUSB0");
    EXPECT_EQ(port_device(profile, "COM5"), "");
}

TEST(StartupSettings, FallbackPortTakesTheDeviceOfCom1) {
    ScratchDir dir;
    const auto file = dir.path / "tarvek.ini";
    write_file(file, "[Port parameters]\nPort=COM9\n[Devices]\nCOM1=virtual\nCOM9=/dev/null\n");
    Profile profile(file.string());
    EXPECT_EQ(read_startup_settings(profile).port.device, "virtual");
}

TEST(StartupSettings, PortNumberIsWrittenIntoEveryTraceRecord) {
    std::vector<LinFrameRecord> records(3);
    records[1].port = 6;
    stamp_port(records, 4);
    for (const auto& r : records)
        EXPECT_EQ(r.port, 4);
}

// The log limit lives in Tarvek's own section, never among the port parameters.
TEST(StartupSettings, LogLimitFromTarveksOwnSection) {
    const struct {
        const char* ini;
        int limit;
        const char* written; // what the file holds afterwards
    } cases[] = {
        {"", 5'000'000, "[Tarvek]\nLog limit=5000000\n"},
        {"[Tarvek]\nLog limit=0\n", 5'000'000, "[Tarvek]\nLog limit=5000000\n"},
        {"[Tarvek]\nLog limit=250000\n", 250'000, "[Tarvek]\nLog limit=250000\n"},
        {"[Tarvek]\nLog limit=-3\n", 5'000'000, "[Tarvek]\nLog limit=-3\n"},
        {"[Port parameters]\nLog limit=7\n", 5'000'000, "Log limit=5000000"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const auto file = dir.path / "tarvek.ini";
        if (*c.ini) write_file(file, c.ini);
        Profile profile(file.string());
        EXPECT_EQ(read_log_limit(profile), c.limit) << c.ini;
        EXPECT_NE(read_file(file).find(c.written), std::string::npos) << read_file(file);
    }
}

TEST(StartupSettings, ALogLimitBelowTheSmallestLogIsNamed) {
    EXPECT_EQ(log_limit_notice(100),
              "Log limit=100 is below the 8192 records the log keeps at least: it keeps 8192");
    EXPECT_NE(log_limit_notice(8191), "");
    for (const int limit : {8192, 250'000, 5'000'000})
        EXPECT_EQ(log_limit_notice(limit), "") << limit;
}

TEST(StartupSettings, ColumnWidthsReadBackAndBadItemsKeepTheColumnsOwn) {
    EXPECT_EQ(widths_text({80, 120, 7}), "80,120,7");
    EXPECT_EQ(parse_widths("80,120,7"), (std::vector<int>{80, 120, 7}));
    EXPECT_EQ(parse_widths("80,x,-5,,12px,30"), (std::vector<int>{80, 0, 0, 0, 0, 30}));
    EXPECT_TRUE(parse_widths("").empty());
}

TEST(StartupSettings, DeviceShownRelativeToTheWorkingFolder) {
    const struct {
        const char* device;
        const char* shown;
    } cases[] = {
        {"virtual:/work/t/examples/demo.ldf?master", "virtual:examples/demo.ldf?master"},
        {"virtual:/work/t/examples/demo.bus", "virtual:examples/demo.bus"},
        {"virtual:/elsewhere/demo.ldf?master", "virtual:/elsewhere/demo.ldf?master"},
        {"virtual:/work/tea/demo.ldf", "virtual:/work/tea/demo.ldf"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"virtual", "virtual"},
        {"virtual:examples/demo.ldf", "virtual:examples/demo.ldf"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(device_display(c.device, "/work/t"), c.shown) << c.device;
    EXPECT_EQ(device_display("/dev/ttyS0", "/dev"), "/dev/ttyS0"); // a device keeps its name
}

} // namespace
} // namespace tarvek
