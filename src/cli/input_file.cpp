#include "cli/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tarvek::cli {

InputProblem input_problem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {errno, std::strerror(errno)};
    // A folder opens as a stream on Linux and then reads as nothing at all.
    if (S_ISDIR(st.st_mode)) return {0, "it is a folder"};
    // Opening a pipe without a writer would wait for ever; the reader of the file says why
    // it refused one.
    if (!S_ISREG(st.st_mode)) return {};
    std::ifstream probe(path, std::ios::binary);
    if (!probe) return {errno, std::strerror(errno)};
    return {};
}

std::string unread_file_message(const std::string& path, const ldf::LDF& file) {
    const InputProblem problem = input_problem(path);
    if (problem.error_number != 0 && problem.error_number != ENOENT)
        return "Cannot open file: " + problem.text;
    if (!file.errors.empty()) return std::string(file.errors.front()->message());
    return problem.text.empty() ? "cannot be read" : problem.text;
}

bool open_input(const std::string& path, std::ifstream& file, std::string& reason) {
    reason = input_problem(path).text;
    if (!reason.empty()) return false;
    file.open(path, std::ios::binary);
    if (file) return true;
    reason = std::strerror(errno);
    return false;
}

} // namespace tarvek::cli
