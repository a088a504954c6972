#include "app/recent_files.h"

#include <algorithm>

namespace tarvek {

namespace {
std::string key_of(const char* key, int n) {
    return std::string(key) + " " + std::to_string(n);
}

std::vector<std::string> read_list(const Profile& profile, const char* key) {
    std::vector<std::string> files;
    for (int n = 1; n <= recent_file_count; ++n) {
        std::string path = profile.get_string(tarvek_section, key_of(key, n), "");
        // A list edited by hand may repeat a file or leave a gap: each shows once.
        if (!path.empty() && std::find(files.begin(), files.end(), path) == files.end())
            files.push_back(std::move(path));
    }
    return files;
}

std::vector<std::string> add_to_list(Profile& profile, const char* key, const std::string& path) {
    std::vector<std::string> files = read_list(profile, key);
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    files.insert(files.begin(), path);
    if (files.size() > static_cast<std::size_t>(recent_file_count))
        files.resize(static_cast<std::size_t>(recent_file_count));
    for (int n = 1; n <= recent_file_count; ++n) {
        const std::string value = static_cast<std::size_t>(n) <= files.size()
                                      ? files[static_cast<std::size_t>(n - 1)]
                                      : "";
        if (profile.get_string(tarvek_section, key_of(key, n), "") != value)
            profile.set_string(tarvek_section, key_of(key, n), value);
    }
    return files;
}
} // namespace

std::vector<std::string> read_recent_files(const Profile& profile) {
    return read_list(profile, key_recent_file);
}

std::vector<std::string> add_recent_file(Profile& profile, const std::string& path) {
    return add_to_list(profile, key_recent_file, path);
}

std::vector<std::string> read_recent_captures(const Profile& profile) {
    return read_list(profile, key_recent_capture);
}

std::vector<std::string> add_recent_capture(Profile& profile, const std::string& path) {
    return add_to_list(profile, key_recent_capture, path);
}

} // namespace tarvek
