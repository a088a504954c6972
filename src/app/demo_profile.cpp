#include "app/demo_profile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/examples_dir.h"
#include "app/profile.h"
#include "app/startup_settings.h"
#include "device/device_text.h"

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

AppOptions demo_options(AppOptions options, const DemoStart& demo) {
    if (!options.ldf) options.ldf = demo.description_file.string();
    return options;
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

std::optional<DemoStart> prepare_demo(const std::vector<std::filesystem::path>& candidates,
                                      const std::string& bus_file, const std::filesystem::path& cwd,
                                      std::string& error) {
    const auto bus = find_example(candidates, bus_file);
    if (!bus) {
        error = "the demo needs examples/" + bus_file + "; looked in:";
        for (const auto& c : candidates)
            error += "\n  " + c.lexically_normal().string();
        return std::nullopt;
    }
    const auto dir = make_private_temp_dir(error);
    if (!dir) return std::nullopt;
    // Simulated slaves and a simulated master running the file's first schedule table.
    const std::string device =
        device_display(device_text({DeviceKind::ldf_bus, bus->string(), 0, true, {}}), cwd);
    const auto profile = write_demo_profile(*dir, device, error);
    if (!profile) {
        std::error_code ec;
        std::filesystem::remove_all(*dir, ec);
        return std::nullopt;
    }
    return DemoStart{*dir, *profile, *bus};
}

} // namespace tarvek
