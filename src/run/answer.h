#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lin/lin_frame_record.h"
#include "serial/device.h"

namespace tarvek {

// The bytes of one frame as received in a slot: break byte, sync, identifier, data,
// checksum (as far as they came).
using ReceivedFrame = std::vector<std::uint8_t>;

// Cuts the bytes received during a slot into frames. A frame starts where a break (0x00
// flagged as break or framing error) is followed by 0x55. When the line carried no break
// flags, the bytes are walked backwards from the last one with the response lengths of the
// pending frames (oldest first, at most nine), each frame being 00 55 pid + length + 1.
std::vector<ReceivedFrame> split_received(std::span<const RxByte> bytes,
                                          std::span<const int> pending_lengths);

// The outcome of one evaluated slot.
struct Evaluation {
    std::string state_text; // "ok", "No_Answer", "Checksum" or "WrongFrame"
    LinFrameRecord record;  // state 0, 6, 3 or 4
    std::vector<std::uint8_t> data;
    bool ok() const { return record.state == 0; }
};

// Evaluates the answer to a frame sent with identifier `id` and the checksum argument
// (non-zero: enhanced). Fewer than four bytes: no answer. An identifier whose low six bits
// differ from the one sent is a wrong frame; it is checked before the checksum, which
// means nothing over another frame's bytes.
Evaluation evaluate_answer(const ReceivedFrame& frame, int id, int checksum_argument);

} // namespace tarvek
