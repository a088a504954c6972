#pragma once

#include <span>
#include <string>

#include "lin/lin_frame_record.h"
#include "lin/lin_rules.h"
#include "lin/trace_entry.h"

namespace tarvek::cli {

using tarvek::hex_bytes;

// One trace record as one line of JSON (seq, time, port, state, state_text, model,
// model_text, header, data, checksum, length); `seconds` is the time shown. A wake-up
// record has no header and no checksum, and says "event":"wakeup".
std::string record_json(const LinFrameRecord& record, double seconds);
// A trace entry's record alone, as above; a record cut by the end of the input in the cut
// form of entry_json, "cut": true included.
std::string record_json(const TraceEntry& entry, double seconds);

// A trace entry as one line of JSON: a record as above with its frame timing
// ("frame_bits", "response_bits", "interbyte_bits": bit times, null when not measured;
// "too_long": true beyond the longest time a frame may take; "wakes_bus": true for the
// first record after a bus sleep; "cut": true for a frame the end of the input cut, which
// shows the header bytes that came, every response byte as data and a null checksum), or a
// bus event: {"event":"sleep","time":T,"port":P}, or "go-to-sleep" for a capture's
// go-to-sleep event.
std::string entry_json(const TraceEntry& entry, double seconds);

// The same texts appended to `out`, so that a stream of records fills one reused buffer.
void append_record_json(std::string& out, const LinFrameRecord& record, double seconds);
void append_entry_json(std::string& out, const TraceEntry& entry, double seconds);

// Quotes a text for JSON.
std::string json_string(std::string_view text);
void append_json_string(std::string& out, std::string_view text);

// Bytes as lower-case hex pairs separated by spaces ("00 55 50"), as hex_bytes writes them.
void append_hex_bytes(std::string& out, std::span<const std::uint8_t> bytes);

} // namespace tarvek::cli
