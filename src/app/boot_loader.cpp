#include "app/boot_loader.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tarvek {

bool boot_files_present(const std::filesystem::path& dir) {
    std::error_code ec;
    for (const char* name :
         {boot_loader::program, boot_loader::kernel, boot_loader::relay, boot_loader::prelude})
        if (!std::filesystem::is_regular_file(dir / name, ec)) return false;
    return true;
}

std::vector<std::string> boot_loader_arguments(std::uint8_t port_number) {
    return {boot_loader::kernel,
            boot_loader::relay,
            std::to_string(port_number),
            "n",
            "115200",
            "n",
            "300"};
}

BootResult run_boot_loader(const std::filesystem::path& dir, std::uint8_t port_number,
                           const MessageSink& sink) {
    BootResult result;
    if (!boot_files_present(dir)) return result;

    // The loader finds its firmware files by their plain names, so it runs in their folder.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(dir, ec);
    const std::string path = (folder / boot_loader::program).string();
    std::vector<std::string> args = boot_loader_arguments(port_number);
    args.insert(args.begin(), boot_loader::program);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (sink) sink("The boot loader '" + path + "' could not be started: " + std::strerror(rc));
        return result;
    }
    result.ran = true;
    int status = 0;
    pid_t waited = 0;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited == pid && WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    return result;
}

} // namespace tarvek
