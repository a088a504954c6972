#pragma once

#include <cassert>
#include <cstdint>
#include <span>

#include "lin/frame_codes.h"

namespace tarvek {

// One frame for the transceiver to send: the header of `id` (its low six bits count), then
// the data field the master sends itself with the checksum of `model` (no data: the header
// alone, which a slave answers; more than eight bytes are cut at eight). `expected_length`
// is the data length the receive side waits for after this header, 0 for the length that
// the identifier codes. Every field is given, so that no send goes out with the length or
// model of the one before it. The data is read during the send only.
struct SendRequest {
    SendRequest(std::uint8_t id, std::span<const std::uint8_t> data, ChecksumModel model,
                std::uint8_t expected_length)
        : id(id), data(data), model(model), expected_length(expected_length) {}

    // From a frame buffer: the identifier in byte 0, then its data bytes.
    static SendRequest from_buffer(std::span<const std::uint8_t> buffer, ChecksumModel model,
                                   std::uint8_t expected_length) {
        assert(!buffer.empty());
        return SendRequest(buffer[0], buffer.subspan(1), model, expected_length);
    }

    std::uint8_t id;
    std::span<const std::uint8_t> data;
    ChecksumModel model;
    std::uint8_t expected_length;
};

} // namespace tarvek
