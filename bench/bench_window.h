#pragma once

#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "app/demo_profile.h"
#include "lin/lin_frame_record.h"
#include "lin/lin_rules.h"

namespace tarvek::bench {

// Record `n` of a busy bus: twelve identifiers in turn, eight changing data bytes, enhanced.
inline LinFrameRecord busy_bus_frame(std::uint64_t n) {
    LinFrameRecord r;
    const auto id = static_cast<std::uint8_t>(0x10 + n % 12);
    r.port = 1;
    r.header[1] = sync_byte;
    r.header[2] = protected_id(id);
    r.data_length = 8;
    for (std::uint8_t b = 0; b < 8; ++b)
        r.data[b] = static_cast<std::uint8_t>(n + b);
    r.data[8] = enhanced_checksum(r.header[2], std::span(r.data, 8));
    r.checksum_model = ChecksumModel::enhanced;
    return r;
}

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
