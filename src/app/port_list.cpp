#include "app/port_list.h"

#include <algorithm>
#include <cctype>

#include "app/startup_settings.h"
#include "device/port_names.h"
#include "lin/lin_rules.h"

namespace tarvek {

std::string description_file_key(std::string_view port_name) {
    return std::string(port_name) + std::string(description_file_suffix);
}

bool port_on(const Profile& profile, std::string_view port_name) {
    std::string value = profile.get_string(ports_section, port_name, "");
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value == port_on_text || value == "1" || value == "yes" || value == "true";
}

void set_port_on(Profile& profile, std::string_view port_name, bool on) {
    if (port_on(profile, port_name) == on) return;
    profile.set_string(ports_section, port_name, on ? port_on_text : port_off_text);
}

std::string port_description_file(const Profile& profile, std::string_view port_name) {
    return profile.get_string(ports_section, description_file_key(port_name), "");
}

void set_port_description_file(Profile& profile, std::string_view port_name,
                               std::string_view path) {
    if (port_description_file(profile, port_name) == path) return;
    profile.set_string(ports_section, description_file_key(port_name), path);
}

PortSettings further_port_settings(const Profile& profile, const PortSettings& main,
                                   std::uint8_t number) {
    PortSettings port = main;
    port.port_number = number;
    port.port_name = com_port_name(number);
    port.device = port_device(profile, port.port_name);
    return port;
}

std::vector<FurtherPort> further_ports(const Profile& profile, const PortSettings& main) {
    std::vector<FurtherPort> ports;
    for (int n = 1; n <= port_count; ++n) {
        const auto number = static_cast<std::uint8_t>(n);
        if (number == main.port_number) continue;
        PortSettings settings = further_port_settings(profile, main, number);
        if (!port_on(profile, settings.port_name)) continue;
        std::string file = port_description_file(profile, settings.port_name);
        ports.push_back({std::move(settings), std::move(file)});
    }
    return ports;
}

} // namespace tarvek
