#include "app/examples_dir.h"

namespace tarvek {

std::vector<std::filesystem::path> examples_candidates(const std::filesystem::path& program_dir,
                                                       const std::string& source_dir) {
    std::vector<std::filesystem::path> dirs;
    dirs.push_back(program_dir / ".." / "share" / "tarvek" / "examples");
    if (!source_dir.empty()) dirs.push_back(std::filesystem::path(source_dir) / "examples");
    std::filesystem::path up = program_dir;
    for (int i = 0; i < 4 && !up.empty(); ++i) {
        dirs.push_back(up / "examples");
        if (up == up.parent_path()) break;
        up = up.parent_path();
    }
    return dirs;
}

std::optional<std::filesystem::path>
find_example(const std::vector<std::filesystem::path>& candidates, const std::string& file) {
    std::error_code ec;
    for (const auto& dir : candidates)
        if (std::filesystem::is_regular_file(dir / file, ec))
            return std::filesystem::weakly_canonical(dir / file, ec);
    return std::nullopt;
}

} // namespace tarvek
