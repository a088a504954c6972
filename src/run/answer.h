#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lin/lin_frame_record.h"
#include "lin/trace_entry.h"

namespace tarvek {

// The outcome of one evaluated slot.
struct Evaluation {
    std::string state_text; // "ok", "No_Answer", "Checksum" or "WrongFrame"
    LinFrameRecord record;  // state 0, 6, 3 or 4
    std::vector<std::uint8_t> data;
    bool ok() const { return record.state == FrameState::ok; }
};

// The record among a slot's trace entries that answers the frame sent with identifier `id`:
// the last one with that identifier, else the last frame of the slot (another frame came in
// its place); null when the slot heard no frame. Wake-ups and bus events answer nothing.
const LinFrameRecord* slot_answer(std::span<const TraceEntry> entries, int id);

// Evaluates the receive path's record of a slot (null: nothing came) against the frame sent
// with identifier `id` and the checksum model it was sent with. A record without a
// response byte is no answer. A protected identifier other than the one sent (another
// identifier, or wrong parity bits) is a wrong frame; it is checked before the checksum,
// which means nothing over another frame's bytes.
Evaluation evaluate_answer(const LinFrameRecord* heard, int id, ChecksumModel model);

// The bytes a trace entry's record saw on the wire, in order, for a hex dump.
std::vector<std::uint8_t> wire_bytes_of(const TraceEntry& entry);

} // namespace tarvek
