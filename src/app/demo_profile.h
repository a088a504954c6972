#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_options.h"

namespace tarvek {

// The demonstration starts on a profile of its own, so the user's settings stay as they
// are: COM1 at 19200 baud mapped to `device` (a virtual bus with a simulated master), the
// About dialog off so the traffic shows at once. Returns the profile's path, or nothing with
// the reason in `error`.
std::optional<std::filesystem::path>
write_demo_profile(const std::filesystem::path& dir, const std::string& device, std::string& error);

// What `tarvek --demo` starts on: a private folder with the demo's profile in it, and the
// description file its virtual bus is made from, which the window opens too so the frames show
// decoded from the first one.
struct DemoStart {
    std::filesystem::path dir;
    std::filesystem::path profile;
    std::filesystem::path description_file;
};

// Finds `bus_file` among the example folders `candidates`, makes the folder and writes the
// profile; the bus's file is named relative to `cwd` when it lies inside it. Nothing, with the
// reason in `error` (the folders looked in, when the file is not found), when it cannot start.
std::optional<DemoStart> prepare_demo(const std::vector<std::filesystem::path>& candidates,
                                      const std::string& bus_file, const std::filesystem::path& cwd,
                                      std::string& error);

// The command line as the demo runs it: its own description file unless --ldf names another.
AppOptions demo_options(AppOptions options, const DemoStart& demo);

// A fresh private folder under the temporary directory ("tarvek-demo-XXXXXX").
std::optional<std::filesystem::path> make_private_temp_dir(std::string& error);

} // namespace tarvek
