#pragma once

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/demo_profile.h"

namespace tarvek::bench {

// The offscreen platform unless another one is asked for: the window benchmarks run without
// a display.
inline void use_offscreen_platform() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// A private temporary folder with the demo profile on an empty virtual bus (the records come
// from the benchmark, not from its nodes); the reason on stderr when it cannot be made.
struct WindowProfile {
    std::filesystem::path dir;
    std::filesystem::path profile;
};
inline std::optional<WindowProfile> make_window_profile() {
    std::string error;
    const auto dir = make_private_temp_dir(error);
    if (!dir) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return std::nullopt;
    }
    const auto path = write_demo_profile(*dir, "virtual", error);
    if (!path) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::filesystem::remove_all(*dir);
        return std::nullopt;
    }
    return WindowProfile{*dir, *path};
}

} // namespace tarvek::bench
