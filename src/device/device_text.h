#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvek {

// What a device text names. Every program and dialog reads device texts through
// parse_device_text, so a text means the same wherever it is typed or stored:
//   "COM1" .. "COM6"              a port, opened on the device it maps to
//   "/dev/ttyUSB0", "./pty"       a tty device path (any text with a '/')
//   "virtual"                     an empty virtual bus that echoes what is sent
//   "virtual:FILE"                a virtual bus from a bus file (plain tables)
//   "virtual:FILE.ldf"            simulated slaves of a description file
//   "virtual:FILE.ldf?master"     ... and its simulated master running the first table
//   "virtual:FILE.ldf?master=T"   ... running schedule table T
enum class DeviceKind { port, tty, virtual_bus, bus_file, ldf_bus };

struct DeviceName {
    DeviceKind kind = DeviceKind::virtual_bus;
    std::string path;     // tty: the device; bus_file, ldf_bus: the file; else empty
    int port_number = 0;  // port: 1..6
    bool master = false;  // ldf_bus: a simulated master runs a schedule table
    std::string schedule; // ldf_bus with master: the table's name; empty for the first

    bool operator==(const DeviceName&) const = default;
};

struct ParsedDevice {
    std::optional<DeviceName> named;
    std::string error; // why the text names no device, when named is empty
};

ParsedDevice parse_device_text(std::string_view text);

// The text that parses back to `named`.
std::string device_text(const DeviceName& named);

// What a tool adding nodes to the bus of `device` collides with: the virtual bus's own
// slaves (when the tool answers headers) or its own master (when it sends headers); ""
// when nothing of the device's own answers or sends.
struct AddedNodes {
    bool slaves = false;
    bool master = false;
};
std::string bus_clash_notice(std::string_view device, AddedNodes added);

// The forms a device text takes, for usage lines and refusals.
inline constexpr std::string_view device_forms =
    "COM1..COM6, a tty path (/dev/ttyUSB0), virtual, virtual:FILE.bus or "
    "virtual:FILE.ldf[?master[=TABLE]]";

} // namespace tarvek
