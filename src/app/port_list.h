#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/profile.h"
#include "lin/port_settings.h"

namespace tarvek {

// The ports the main window opens beside the main one ("Port parameters"/"Port"), in a
// section of their own: "COM2=on" turns COM2 on, "COM2 description file=PATH" gives it the
// description file its frames are read through. A port keeps the main port's line settings
// and maps to its device like the main port does (section "Devices").
inline constexpr const char* ports_section = "Ports";
inline constexpr std::string_view port_on_text = "on";
inline constexpr std::string_view port_off_text = "off";
inline constexpr std::string_view description_file_suffix = " description file";

// A further port as the window opens it.
struct FurtherPort {
    PortSettings settings;
    std::string description_file; // empty: none
};

// "COM2" -> "COM2 description file".
std::string description_file_key(std::string_view port_name);

// Whether the profile turns the port on: "on", "1", "yes" or "true" in any case.
bool port_on(const Profile& profile, std::string_view port_name);
void set_port_on(Profile& profile, std::string_view port_name, bool on);
std::string port_description_file(const Profile& profile, std::string_view port_name);
void set_port_description_file(Profile& profile, std::string_view port_name, std::string_view path);

// The settings of a further port: the main port's line, the port's own name, number and device.
PortSettings further_port_settings(const Profile& profile, const PortSettings& main,
                                   std::uint8_t number);

// COM1..COM6 that the profile turns on, other than the main port, in number order.
std::vector<FurtherPort> further_ports(const Profile& profile, const PortSettings& main);

} // namespace tarvek
