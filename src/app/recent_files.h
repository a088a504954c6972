#pragma once

#include <string>
#include <vector>

#include "app/profile.h"

namespace tarvek {

// The description files opened last, newest first, in Tarvek's own profile section as
// "Recent description file 1" .. "Recent description file 4".
inline constexpr int recent_file_count = 4;
inline constexpr const char* key_recent_file = "Recent description file";

std::vector<std::string> read_recent_files(const Profile& profile);
// Puts `path` first (once), keeps the newest recent_file_count and writes the changed keys.
std::vector<std::string> add_recent_file(Profile& profile, const std::string& path);

// The captures opened last, the same way: "Recent capture 1" .. "Recent capture 4".
inline constexpr const char* key_recent_capture = "Recent capture";
std::vector<std::string> read_recent_captures(const Profile& profile);
std::vector<std::string> add_recent_capture(Profile& profile, const std::string& path);

} // namespace tarvek
