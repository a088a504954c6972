#include "app/startup_settings.h"

#include <algorithm>
#include <charconv>

#include "device/port_names.h"
#include "monitor/log_store.h"

namespace tarvek {

std::optional<std::uint8_t> com_port_number(std::string_view port_name) {
    const int number = port_number_of(port_name);
    if (number == 0) return std::nullopt;
    return static_cast<std::uint8_t>(number);
}

int read_int_setting(Profile& profile, const char* key, int fallback) {
    const int value = profile.get_int(profile_section, key, 0);
    if (value > 0) return value;
    // A stored 0 cannot be kept: the default replaces it, in the file too. A negative value
    // is left in the file as the user wrote it, but never used.
    if (value == 0) profile.set_int(profile_section, key, fallback);
    return fallback;
}

StartupSettings read_startup_settings(Profile& profile) {
    StartupSettings result;
    PortSettings& port = result.port;

    port.port_name = profile.get_string(profile_section, key_port, "");
    if (port.port_name.empty()) {
        port.port_name = setting_default::port;
        profile.set_string(profile_section, key_port, port.port_name);
    }
    port.baud_rate = static_cast<std::uint32_t>(
        read_int_setting(profile, key_baudrate, setting_default::baudrate));
    port.break_bits = static_cast<std::uint32_t>(
        read_int_setting(profile, key_break, setting_default::break_bits));
    port.delimiter_bits = static_cast<std::uint32_t>(
        read_int_setting(profile, key_delimiter, setting_default::delimiter_bits));
    result.id_filter = profile.get_string(profile_section, key_id_filter, "");
    result.welcome_flag = profile.get_int(profile_section, key_welcome, 0);

    if (const auto number = com_port_number(port.port_name)) {
        port.port_number = *number;
    } else {
        port.port_name = setting_default::port;
        port.port_number = 1;
        port.baud_rate = setting_default::baudrate;
    }
    port.device = port_device(profile, port.port_name);

    port.open_flag = 1;
    port.data_bits = 8;
    port.stop_bits = 0;
    port.parity = 0;
    port.timeout_ms = 200;
    return result;
}

std::string port_device(const Profile& profile, std::string_view port_name) {
    return profile.get_string(device_section, port_name, "");
}

int read_log_limit(Profile& profile) {
    const int value = profile.get_int(tarvek_section, key_log_limit, 0);
    if (value > 0) return value;
    if (value == 0) profile.set_int(tarvek_section, key_log_limit, default_log_limit);
    return default_log_limit;
}

std::string log_limit_notice(int limit) {
    if (limit <= 0 || static_cast<std::size_t>(limit) >= LogStore::min_capacity) return {};
    return std::string(key_log_limit) + "=" + std::to_string(limit) + " is below the " +
           std::to_string(LogStore::min_capacity) + " records the log keeps at least: it keeps " +
           std::to_string(LogStore::min_capacity);
}

std::string widths_text(const std::vector<int>& widths) {
    std::string text;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (i) text.push_back(',');
        text += std::to_string(widths[i]);
    }
    return text;
}

std::vector<int> parse_widths(std::string_view text) {
    std::vector<int> widths;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        int value = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
        widths.push_back(ec == std::errc{} && end == item.data() + item.size() && value > 0 ? value
                                                                                            : 0);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return widths;
}

std::string device_display(const std::string& device, const std::filesystem::path& cwd) {
    static constexpr std::string_view virtual_prefix = "virtual:";
    if (!device.starts_with(virtual_prefix)) return device;
    const std::size_t start = virtual_prefix.size();
    const std::size_t end = std::min(device.find('?', start), device.size());
    const std::filesystem::path path(device.substr(start, end - start));
    if (!path.is_absolute() || cwd.empty()) return device;
    const std::filesystem::path relative = path.lexically_normal().lexically_relative(cwd);
    if (relative.empty() || *relative.begin() == "..") return device;
    return device.substr(0, start) + relative.string() + device.substr(end);
}

void stamp_port(std::span<LinFrameRecord> records, std::uint8_t port_number) {
    for (LinFrameRecord& record : records)
        record.port = port_number;
}

} // namespace tarvek
