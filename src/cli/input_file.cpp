#include "cli/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cli/args.h"
#include "device/device_text.h"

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

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
    const auto wa = std::filesystem::weakly_canonical(a, ec);
    if (ec) return false;
    const auto wb = std::filesystem::weakly_canonical(b, ec);
    return !ec && wa == wb;
}

void refuse_outputs_over_inputs(const std::vector<std::string>& outputs,
                                const std::vector<std::string>& inputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (const std::string& in : inputs)
            if (!in.empty() && in != "-" && same_file(outputs[i], in))
                throw UsageError{"the output '" + outputs[i] + "' is the same file as the input '" +
                                 in + "'"};
        for (std::size_t j = 0; j < i; ++j)
            if (same_file(outputs[i], outputs[j]))
                throw UsageError{"the outputs '" + outputs[j] + "' and '" + outputs[i] +
                                 "' are the same file"};
    }
}

std::string device_file(const std::string& device) {
    const ParsedDevice parsed = parse_device_text(device);
    if (!parsed.named || parsed.named->kind == DeviceKind::port) return {};
    return parsed.named->path;
}

} // namespace tarvek::cli
