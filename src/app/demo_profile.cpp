#include "app/demo_profile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/profile.h"
#include "app/startup_settings.h"

namespace tarvek {

std::optional<std::filesystem::path> write_demo_profile(const std::filesystem::path& dir,
                                                        const std::string& device,
                                                        std::string& error) {
    const std::filesystem::path path = dir / "tarvek.ini";
    std::string problem;
    Profile profile(path.string(), [&](std::string_view text) { problem = text; });
    const bool ok =
        profile.set_string(profile_section, key_port, "COM1") &&
        profile.set_int(profile_section, key_baudrate, setting_default::baudrate) &&
        profile.set_int(profile_section, key_break, setting_default::break_bits) &&
        profile.set_int(profile_section, key_delimiter, setting_default::delimiter_bits) &&
        profile.set_int(profile_section, key_welcome, 1) &&
        profile.set_string(device_section, "COM1", device);
    if (!ok) {
        error = problem.empty() ? "the demo profile could not be written" : problem;
        return std::nullopt;
    }
    return path;
}

std::optional<std::filesystem::path> make_private_temp_dir(std::string& error) {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "tarvek-demo-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        error = "cannot make a temporary folder: " + std::string(std::strerror(errno));
        return std::nullopt;
    }
    return std::filesystem::path(pattern);
}

} // namespace tarvek
