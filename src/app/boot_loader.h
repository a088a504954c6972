#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "serial/message_sink.h"

namespace tarvek {

// The loader that puts the pass-through firmware on a C16x interface board, and the files
// it needs beside it.
namespace boot_loader {
inline constexpr const char* program = "c16boot";
inline constexpr const char* kernel = "kernel_s.h86";
inline constexpr const char* relay = "relay.h86";
inline constexpr const char* prelude = "prelude.h86";
} // namespace boot_loader

// True when the loader and its three firmware files all stand in `dir`.
bool boot_files_present(const std::filesystem::path& dir);

// The loader's arguments after its name: kernel_s.h86 relay.h86 N n 115200 n 300.
std::vector<std::string> boot_loader_arguments(std::uint8_t port_number);

struct BootResult {
    bool ran = false;     // the loader was started
    int exit_status = -1; // its exit code, -1 when it did not end normally
};

// When every file is present, starts `dir`/c16boot with the argument list (no shell: the
// arguments reach it exactly as they are) and waits for it to end; otherwise runs nothing.
// A loader that cannot be started is reported through the sink.
BootResult run_boot_loader(const std::filesystem::path& dir, std::uint8_t port_number,
                           const MessageSink& sink);

} // namespace tarvek
