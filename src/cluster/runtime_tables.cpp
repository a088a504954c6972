#include "cluster/runtime_tables.h"

#include <algorithm>
#include <cmath>

namespace tarvek {

int RuntimeTables::find_frame(const std::string& name) const {
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i].name == name) return static_cast<int>(i);
    return -1;
}

int RuntimeTables::find_frame_by_id(int id) const {
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i].id == id) return static_cast<int>(i);
    return -1;
}

int RuntimeTables::find_signal(const std::string& name) const {
    for (std::size_t i = 0; i < signals.size(); ++i)
        if (signals[i].name == name) return static_cast<int>(i);
    return -1;
}

std::uint32_t RuntimeTables::baud_rate() const {
    return static_cast<std::uint32_t>(std::lround(speed_kbps * 1000.0));
}

int expected_response_length(const RtFrame& frame) {
    if (frame.length > 0) return frame.length;
    if (frame.id < 32) return 2;
    if (frame.id >= 48) return 8;
    return 4;
}

FrameLengths frame_lengths(const RuntimeTables& tables) {
    FrameLengths lengths{};
    lengths[0x3C] = lengths[0x3D] = 8;
    for (const RtFrame& f : tables.frames)
        if (f.id >= 0 && f.id < 64)
            lengths[static_cast<std::size_t>(f.id)] =
                static_cast<std::uint8_t>(std::clamp(expected_response_length(f), 1, 8));
    return lengths;
}

} // namespace tarvek
