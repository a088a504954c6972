#include <gtest/gtest.h>

#include "device/device_text.h"

namespace tarvek {
namespace {

DeviceName named(DeviceKind kind, std::string path = {}, int port = 0, bool master = false,
                 std::string schedule = {}) {
    return DeviceName{kind, std::move(path), port, master, std::move(schedule)};
}

TEST(DeviceName, EveryFormReadsAsItsKindAndWritesBackTheSame) {
    const std::vector<std::pair<std::string, DeviceName>> cases = {
        {"COM1", named(DeviceKind::port, {}, 1)},
        {"COM2", named(DeviceKind::port, {}, 2)},
        {"COM6", named(DeviceKind::port, {}, 6)},
        {"/dev/ttyUSB0", named(DeviceKind::tty, "/dev/ttyUSB0")},
        {"/dev/serial/by-id/usb-LIN_Adapter-if00",
         named(DeviceKind::tty, "/dev/serial/by-id/usb-LIN_Adapter-if00")},
        {"./pty", named(DeviceKind::tty, "./pty")},
        {"virtual", named(DeviceKind::virtual_bus)},
        {"virtual:examples/demo.bus", named(DeviceKind::bus_file, "examples/demo.bus")},
        {"virtual:tables", named(DeviceKind::bus_file, "tables")},
        {"virtual:/tmp/a b.bus", named(DeviceKind::bus_file, "/tmp/a b.bus")},
        {"virtual:demo.ldf", named(DeviceKind::ldf_bus, "demo.ldf")},
        {"virtual:CAR.LDF", named(DeviceKind::ldf_bus, "CAR.LDF")},
        {"virtual:demo.ldf?master", named(DeviceKind::ldf_bus, "demo.ldf", 0, true)},
        {"virtual:demo.ldf?master=Configuration",
         named(DeviceKind::ldf_bus, "demo.ldf", 0, true, "Configuration")},
    };
    for (const auto& [text, expected] : cases) {
        const ParsedDevice parsed = parse_device_text(text);
        ASSERT_TRUE(parsed.named) << text << ": " << parsed.error;
        EXPECT_EQ(*parsed.named, expected) << text;
        EXPECT_EQ(device_text(*parsed.named), text);
    }
}

TEST(DeviceName, EveryBadFormIsRefusedWithItsReason) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "no device given: use COM1..COM6"},
        {"COM0", "COM0: the ports are COM1..COM6"},
        {"COM7", "COM7: the ports are COM1..COM6"},
        {"COM10", "COM10: the ports are COM1..COM6"},
        {"com1", "com1: the ports are COM1..COM6"},
        {"ttyUSB0", "ttyUSB0: not a device; use COM1..COM6, a tty path"},
        {"Virtual", "Virtual: not a device"},
        {"virtual?master", "virtual?master: not a device"},
        {"virtual:", "virtual:: virtual: needs a file after the colon"},
        {"virtual:?master", "needs a file after the colon"},
        {"virtual:demo.bus?master", "?master is for description files (.ldf)"},
        {"virtual:demo.ldf?", "unknown option '' (master or master=TABLE)"},
        {"virtual:demo.ldf?master=", "unknown option 'master='"},
        {"virtual:demo.ldf?slave", "unknown option 'slave'"},
        {"virtual:demo.ldf?master?master", "unknown option 'master?master'"},
        {"/dev/ttyUSB0\n", "a device text holds no control characters"},
        {std::string("virtual:a\0b.ldf", 15), "no control characters"},
    };
    for (const auto& [text, reason] : cases) {
        const ParsedDevice parsed = parse_device_text(text);
        EXPECT_FALSE(parsed.named) << text;
        EXPECT_NE(parsed.error.find(reason), std::string::npos) << text << ": " << parsed.error;
    }
}

// Only the virtual bus of a description file has nodes of its own to collide with.
TEST(BusClashNotice, NamesTheVirtualBussOwnSlavesOrMaster) {
    const struct {
        const char* device;
        AddedNodes added;
        const char* said; // part of the notice; "" for none
    } cases[] = {
        {"virtual:demo.ldf", {.slaves = true}, "answers with the slaves of demo.ldf itself"},
        {"virtual:demo.ldf?master", {.slaves = true}, "slaves of demo.ldf"},
        {"virtual:demo.ldf?master", {.master = true}, "runs a master of its own"},
        {"virtual:demo.ldf?master=T", {.slaves = true, .master = true}, "master of its own"},
        {"virtual:demo.ldf", {.master = true}, ""},
        {"virtual:demo.ldf", {.slaves = true, .master = true}, "slaves of demo.ldf"},
        {"virtual", {.slaves = true, .master = true}, ""},
        {"COM1", {.slaves = true, .master = true}, ""},
        {"/dev/ttyUSB0", {.slaves = true, .master = true}, ""},
        {"", {.slaves = true, .master = true}, ""},
    };
    for (const auto& c : cases) {
        const std::string notice = bus_clash_notice(c.device, c.added);
        if (*c.said)
            EXPECT_NE(notice.find(c.said), std::string::npos) << c.device << ": " << notice;
        else
            EXPECT_EQ(notice, "") << c.device;
    }
}

} // namespace
} // namespace tarvek
