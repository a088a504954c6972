#include "cluster/send_buffer.h"

#include <algorithm>

namespace tarvek {

std::array<std::uint8_t, 8> frame_data(const RuntimeTables& tables, const RtFrame& frame,
                                       const std::vector<SignalValue>& values) {
    std::array<std::uint8_t, 8> data;
    data.fill(0xFF);
    const int length = std::clamp(expected_response_length(frame), 0, 8);
    for (const RtPlacement& p : frame.signals) {
        if (p.rejected) continue; // its bits stay recessive
        if (p.signal < 0 || static_cast<std::size_t>(p.signal) >= tables.signals.size()) continue;
        const RtSignal& signal = tables.signals[static_cast<std::size_t>(p.signal)];
        if (!signal_fits(signal, p.offset, length)) continue;
        const SignalValue& value = static_cast<std::size_t>(p.signal) < values.size()
                                       ? values[static_cast<std::size_t>(p.signal)]
                                       : signal.init_values;
        pack_signal(std::span(data.data(), static_cast<std::size_t>(length)), signal, p.offset,
                    value);
    }
    return data;
}

SendBuffer build_send_buffer(const RuntimeTables& tables, const RtEntry& entry,
                             const std::vector<SignalValue>& values) {
    SendBuffer buffer;
    if (entry.frame < 0 || static_cast<std::size_t>(entry.frame) >= tables.frames.size())
        return buffer;
    const RtFrame& frame = tables.frames[static_cast<std::size_t>(entry.frame)];
    buffer.bytes[0] = static_cast<std::uint8_t>(frame.id);
    const int length = std::clamp(expected_response_length(frame), 1, 8);
    buffer.expected_length = static_cast<std::uint8_t>(length);
    buffer.model = frame.checksum_model;
    if (frame.slave_published && !entry.fixed_data) {
        buffer.count = 1;
        return buffer;
    }
    const std::array<std::uint8_t, 8> data =
        entry.fixed_data ? entry.data : frame_data(tables, frame, values);
    std::copy_n(data.begin(), length, buffer.bytes.begin() + 1);
    buffer.count = length + 1;
    return buffer;
}

std::vector<SignalValue> initial_values(const RuntimeTables& tables) {
    std::vector<SignalValue> values;
    values.reserve(tables.signals.size());
    for (const RtSignal& s : tables.signals) {
        SignalValue v = s.init_values;
        if (v.empty()) v.push_back(0);
        if (s.is_array) v.resize(s.size / 8, 0);
        values.push_back(std::move(v));
    }
    return values;
}

} // namespace tarvek
