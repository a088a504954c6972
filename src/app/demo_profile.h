#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarvek {

// The demonstration starts on a profile of its own, so the user's settings stay as they
// are: COM1 at 19200 baud mapped to `device` (a virtual bus with a simulated master), the
// About dialog off so the traffic shows at once. Returns the profile's path, or nothing with
// the reason in `error`.
std::optional<std::filesystem::path>
write_demo_profile(const std::filesystem::path& dir, const std::string& device, std::string& error);

// A fresh private folder under the temporary directory ("tarvek-demo-XXXXXX").
std::optional<std::filesystem::path> make_private_temp_dir(std::string& error);

} // namespace tarvek
