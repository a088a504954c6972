/*
 * Checks which ports beyond the main one a profile switches on, and how those switches are written
 * back. Each test puts a small profile into its own scratch directory, loads it, calls the port
 * list functions on the loaded object and compares their results or the file's text. The main
 * port's settings have to be read first, because further_ports leaves that port out and takes its
 * baud rate and time-out for the others.
 */
#include <gtest/gtest.h>

#include "app/port_list.h"
#include "app/startup_settings.h"
#include "scratch_dir.h"

namespace tarvek {
namespace {

using test::read_file;
using test::ScratchDir;
using test::write_file;

TEST(PortList, TheProfileTurnsFurtherPortsOnEachWithItsDeviceLineAndFile) {
    ScratchDir dir;
    const auto file = dir.path / "tarvek.ini";
    write_file(file, "[Port parameters]\nPort=COM2\nBaudrate=10400\n"
                     "[Devices]\nCOM4=virtual:bus.ldf\n"
                     "[Ports]\nCOM1=On\nCOM2=on\nCOM3=off\nCOM4=yes\nCOM5=maybe\nCOM6=1\n"
                     "COM4 description file=/ldf/rear.ldf\n");
    Profile profile(file.string());
    const StartupSettings main = read_startup_settings(profile);
    const std::vector<FurtherPort> ports = further_ports(profile, main.port);
    // COM2 is the main port; COM3 is off and "maybe" is no yes.
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].settings.port_name, "COM1");
    EXPECT_EQ(ports[0].settings.port_number, 1);
    EXPECT_EQ(ports[0].settings.device, "");
    EXPECT_EQ(ports[0].description_file, "");
    // COM4 comes second because COM2 and COM3 drop out. "On", "yes" and "1" all count as on.
    EXPECT_EQ(ports[1].settings.port_name, "COM4");
    EXPECT_EQ(ports[1].settings.port_number, 4);
    EXPECT_EQ(ports[1].settings.device, "virtual:bus.ldf");
    EXPECT_EQ(ports[1].settings.baud_rate, 10400u);
    EXPECT_EQ(ports[1].settings.timeout_ms, main.port.timeout_ms);
    EXPECT_EQ(ports[1].description_file, "/ldf/rear.ldf");
    EXPECT_EQ(ports[2].settings.port_name, "COM6");
}

TEST(PortList, SettingAPortWritesItsKeysOnlyWhenTheyChange) {
    ScratchDir dir;
    const auto file = dir.path / "tarvek.ini";
    write_file(file, "[Ports]\nCOM2=yes\n");
    Profile profile(file.string());
    set_port_on(profile, "COM2", true); // already on: the user's text stays
    EXPECT_EQ(read_file(file), "[Ports]\nCOM2=yes\n");
    // Turning a port off keeps its key and changes the value to "off". COM3 has no line yet and
    // gains one.
    set_port_on(profile, "COM2", false);
    set_port_on(profile, "COM3", true);
    set_port_description_file(profile, "COM3", "/x/door.ldf");
    EXPECT_FALSE(port_on(profile, "COM2"));
    EXPECT_TRUE(port_on(profile, "COM3"));
    EXPECT_EQ(port_description_file(profile, "COM3"), "/x/door.ldf");
    const std::string text = read_file(file);
    for (const char* line : {"COM2=off", "COM3=on", "COM3 description file=/x/door.ldf"})
        EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << text;
}

} // namespace
} // namespace tarvek
