#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cluster/runtime_tables.h"
#include "cluster/signal_codec.h"
#include "lin/send_request.h"

namespace tarvek {

// What one slot hands to the transceiver's send-frame operation.
struct SendBuffer {
    std::array<std::uint8_t, 9> bytes{}; // identifier, then up to eight data bytes
    int count = 1;                       // 1 = the header alone (a slave answers)
    ChecksumModel model = ChecksumModel::classic;
    std::uint8_t expected_length = 0;

    SendRequest request() const {
        return SendRequest::from_buffer(std::span(bytes.data(), static_cast<std::size_t>(count)),
                                        model, expected_length);
    }
};

// The data field of a frame from the current signal values; bits no signal covers are 1.
std::array<std::uint8_t, 8> frame_data(const RuntimeTables& tables, const RtFrame& frame,
                                       const std::vector<SignalValue>& values);

SendBuffer build_send_buffer(const RuntimeTables& tables, const RtEntry& entry,
                             const std::vector<SignalValue>& values);

// The values every signal starts with: its initial value from the file.
std::vector<SignalValue> initial_values(const RuntimeTables& tables);

} // namespace tarvek
