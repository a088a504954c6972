#pragma once

#include <span>
#include <string>

#include "lin/lin_frame_record.h"
#include "lin/lin_rules.h"

namespace tarvek::cli {

using tarvek::hex_bytes;

// One trace record as one line of JSON (seq, time, port, state, state_text, model,
// model_text, header, data, checksum, length); `seconds` is the time shown.
std::string record_json(const LinFrameRecord& record, double seconds);

// Quotes a text for JSON.
std::string json_string(std::string_view text);

} // namespace tarvek::cli
