#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvek {

// Where the example files are looked for, in this order: beside an installed program
// (../share/tarvek/examples), in the build tree's source folder (`source_dir`/examples),
// and upwards from the program's folder.
std::vector<std::filesystem::path> examples_candidates(const std::filesystem::path& program_dir,
                                                       const std::string& source_dir);

// The first candidate that holds `file`, as the path of that file.
std::optional<std::filesystem::path>
find_example(const std::vector<std::filesystem::path>& candidates, const std::string& file);

} // namespace tarvek
