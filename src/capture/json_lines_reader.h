#pragma once

#include <memory>
#include <string>

#include "capture/capture_reader.h"

namespace tarvek {

// The JSON lines of `tarvek-cli monitor` and `decode`: one object a line. It takes "seq"
// (kept as the record's sequence number), "time" (seconds), "port", "state" (a state code; or
// "state_text"), "model" (0 to 2; or "model_text"), "header", "data" and "checksum", the frame
// timing "frame_bits", "response_bits" and "interbyte_bits" (bit times, null when not
// measured; "too_long" follows from them), "cut" (true: the input ended inside the frame),
// and "event" ("wakeup", "go-to-sleep", or "sleep" for a bus sleep; the last two have no
// bytes); every other member ("id", "frame", "signals", ...) is passed over, whatever it
// holds. Blank lines are skipped; a value out of its range is a fault of its line.
class JsonLinesReader final : public CaptureReader {
  public:
    explicit JsonLinesReader(std::unique_ptr<CaptureInput> input);

  protected:
    bool read(CaptureRecord& out) override;
};

} // namespace tarvek
