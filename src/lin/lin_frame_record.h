#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "lin/frame_codes.h"

namespace tarvek {

// One observed LIN frame, exactly 80 bytes, copied by value from the receive thread to the
// views. The layout is fixed: exports and tools index it by byte offset.
struct LinFrameRecord {
    std::uint8_t port = 0;                                 // COM port number 1..6
    ChecksumModel checksum_model = ChecksumModel::unknown; // unknown until determined
    FrameState state = FrameState::ok;
    std::uint8_t sequence = 0;      // counts finished records, wraps at 256
    std::uint8_t data_length = 255; // data bytes held; 255 until known
    std::uint8_t header[51] = {};   // break, sync, protected identifier, then any extra bytes
    std::uint8_t data[16] = {};     // data bytes, then the checksum at data[data_length]
    std::int64_t time_stamp = 0;    // clock counter when the record was finished

    static constexpr std::size_t header_capacity = sizeof(header);
    static constexpr std::size_t data_capacity = sizeof(data);

    std::uint8_t protected_id() const { return header[2]; }
    // The checksum byte, when the record holds a data length.
    bool has_checksum_slot() const { return data_length < data_capacity; }
    std::uint8_t checksum() const { return data[data_length < data_capacity ? data_length : 0]; }
    // A wake-up signal (the byte 0x80 alone) as its own record: no header, data 80, state 0
    // and no checksum model, which no frame has (a frame in state 0 has its model).
    bool is_wakeup() const {
        return state == FrameState::ok && checksum_model == ChecksumModel::unknown &&
               data_length == 1 && data[0] == 0x80 && header[1] == 0;
    }
};

static_assert(sizeof(LinFrameRecord) == 80);
static_assert(std::is_trivially_copyable_v<LinFrameRecord>);
static_assert(std::is_standard_layout_v<LinFrameRecord>);
static_assert(offsetof(LinFrameRecord, port) == 0);
static_assert(offsetof(LinFrameRecord, checksum_model) == 1);
static_assert(offsetof(LinFrameRecord, state) == 2);
static_assert(offsetof(LinFrameRecord, sequence) == 3);
static_assert(offsetof(LinFrameRecord, data_length) == 4);
static_assert(offsetof(LinFrameRecord, header) == 5);
static_assert(offsetof(LinFrameRecord, data) == 56);
static_assert(offsetof(LinFrameRecord, time_stamp) == 72);

} // namespace tarvek
