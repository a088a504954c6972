#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture_reader.h"

namespace tarvek {

// The LIN lines of a Vector ASC log. Read: the "date" line (as UTC, the time origin),
// "base hex|dec", "timestamps absolute|relative"; per line the time, the channel L<n> (the
// record's port), and
//   frame lines       ID, DLC, data bytes, "checksum = CS"; the checksum model is found by
//                     checking the checksum, as the receive path does
//   ID CSErr          the same fields, state "Checksum"
//   ID TransmErr      "NoAnswer" (also "TransmErr ID" of older lines)
//   SyncError         "SyncBreak" (its time intervals belong to no record)
//   RcvError:         the state text and the fields Tarvek writes
//   WakeupFrame       a wake-up
//   SleepModeEvent    entering sleep mode (or starting up in it): a bus sleep; Tarvek's
//                     go-to-sleep form: a go-to-sleep event
// Skipped when read: the direction (Rx/Tx), header and full time, SOF, baud rate, break
// and EOF times, the comment and trigger-block lines and lines of other buses (CAN, ...);
// skipped with a note (see notes()): leaving sleep mode, starting up in wake mode, other
// writers' receive errors and LIN events without a counterpart in a trace record. A frame
// line without its checksum, and a log that begins a trigger block and ends without
// "End TriggerBlock", are faults of their line. Tarvek's comment line before a cut frame
// marks that frame cut.
class AscReader final : public CaptureReader {
  public:
    explicit AscReader(std::unique_ptr<CaptureInput> input);

  protected:
    bool read(CaptureRecord& out) override;

  private:
    // A LIN event line after its time and channel; false with fail() on a bad line, or
    // with `skip` set for an event that gives no record.
    bool lin_line(std::size_t first, CaptureRecord& out, bool& skip);
    bool frame_fields(std::size_t first, LinFrameRecord& r);
    bool rcv_error(std::string_view line, LinFrameRecord& r, bool& skip);
    bool sleep_mode_event(CaptureRecord& out, bool& skip);
    bool byte_token(std::size_t at, std::uint8_t& out, unsigned max = 255) const;

    bool hex_ = true;
    bool relative_ = false;
    bool in_block_ = false;
    bool cut_next_ = false; // the comment line of a cut frame came last
    std::int64_t previous_us_ = 0;
    std::string_view text_;
    std::vector<std::string_view> tokens_;
};

} // namespace tarvek
