#include "device/device_text.h"

#include <algorithm>
#include <cctype>

#include "device/port_names.h"
#include "lin/lin_rules.h"

namespace tarvek {

namespace {
constexpr std::string_view virtual_name = "virtual";
constexpr std::string_view virtual_prefix = "virtual:";

bool ends_with_nocase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ends_with_nocase(text.substr(0, prefix.size()), prefix);
}

ParsedDevice refuse(std::string error) {
    return {std::nullopt, std::move(error)};
}

ParsedDevice parse_virtual_file(std::string_view text, std::string_view rest) {
    const std::size_t question = rest.find('?');
    DeviceName named;
    named.path = std::string(rest.substr(0, question));
    if (named.path.empty())
        return refuse(std::string(text) + ": virtual: needs a file after the colon");
    // A description file carries what the bus simulates; anything else is a bus file.
    named.kind = ends_with_nocase(named.path, ".ldf") ? DeviceKind::ldf_bus : DeviceKind::bus_file;
    if (question == std::string_view::npos) return {named, {}};

    const std::string_view option = rest.substr(question + 1);
    if (named.kind != DeviceKind::ldf_bus)
        return refuse(std::string(text) + ": ?master is for description files (.ldf)");
    if (option == "master") {
        named.master = true;
    } else if (option.rfind("master=", 0) == 0 && option.size() > 7) {
        named.master = true;
        named.schedule = std::string(option.substr(7));
    } else {
        return refuse(std::string(text) + ": unknown option '" + std::string(option) +
                      "' (master or master=TABLE)");
    }
    return {named, {}};
}
} // namespace

ParsedDevice parse_device_text(std::string_view text) {
    if (text.empty()) return refuse("no device given: use " + std::string(device_forms));
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return std::iscntrl(static_cast<unsigned char>(c)); }))
        return refuse("a device text holds no control characters");

    if (const int port = port_number_of(text); port > 0) {
        DeviceName named;
        named.kind = DeviceKind::port;
        named.port_number = port;
        return {named, {}};
    }
    if (text == virtual_name) return {DeviceName{}, {}};
    if (text.rfind(virtual_prefix, 0) == 0)
        return parse_virtual_file(text, text.substr(virtual_prefix.size()));
    if (text.find('/') != std::string_view::npos) {
        DeviceName named;
        named.kind = DeviceKind::tty;
        named.path = std::string(text);
        return {named, {}};
    }
    // "COM7", "com1", "virtual?master", "ttyUSB0": near misses of a form, told as such.
    if (starts_with_nocase(text, "COM"))
        return refuse(std::string(text) + ": the ports are COM1..COM" + std::to_string(port_count));
    return refuse(std::string(text) + ": not a device; use " + std::string(device_forms));
}

std::string device_text(const DeviceName& named) {
    switch (named.kind) {
    case DeviceKind::port:
        return com_port_name(named.port_number);
    case DeviceKind::tty:
        return named.path;
    case DeviceKind::virtual_bus:
        return std::string(virtual_name);
    case DeviceKind::bus_file:
        return std::string(virtual_prefix) + named.path;
    case DeviceKind::ldf_bus:
        break;
    }
    std::string text = std::string(virtual_prefix) + named.path;
    if (named.master) text += named.schedule.empty() ? "?master" : "?master=" + named.schedule;
    return text;
}

std::string bus_clash_notice(std::string_view device, AddedNodes added) {
    const ParsedDevice parsed = parse_device_text(device);
    if (!parsed.named || parsed.named->kind != DeviceKind::ldf_bus) return {};
    const DeviceName& bus = *parsed.named;
    if (added.master && bus.master)
        return "The virtual bus runs a master of its own: its headers and these collide (leave "
               "?master off in Option > Setup Port for a bus without one)";
    if (added.slaves)
        return "The virtual bus answers with the slaves of " + bus.path +
               " itself: their answers and these collide (choose the virtual bus without a "
               "file in Option > Setup Port)";
    return {};
}

} // namespace tarvek
