#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "capture/record_writer.h"
#include "lin/trace_entry.h"

namespace tarvek {

// The reasons of the SleepModeEvent lines Tarvek writes: the bus gone quiet, and an
// interface's go-to-sleep event.
inline constexpr std::string_view asc_bus_sleep_reason = "entering sleep mode";
inline constexpr std::string_view asc_go_to_sleep_reason =
    "entering sleep mode (go-to-sleep command)";

// The comment line before a frame whose input ended inside it ("// " and this text).
inline constexpr std::string_view asc_cut_comment = "cut: the input ended inside the next frame";

// A Vector ASC text log of LIN records, times in seconds from the start of the
// measurement ("timestamps absolute"), identifiers and bytes in hex ("base hex"), the date
// line in UTC. Each record gives one line on channel L<port>, the identifier before the event
// word as the format has it:
//   frame            TIME L1 ID Rx DLC D0 .. Dn checksum = CS header time = H, full time = F
//   "Checksum"       TIME L1 ID CSErr Rx DLC D0 .. Dn checksum = CS header time = H, full time = F
//   "NoAnswer"       TIME L1 ID TransmErr header time = H, full time = H
//   "SyncBreak"      TIME L1 SyncError 0 0 0 0    (no identifier was read; the intervals of
//                                                  the sync field were not measured)
//   other states     TIME L1 RcvError: STATE id = ID, dlc = N, data = D0 .. Dn, checksum = CS
//   wake-up          TIME L1 WakeupFrame Rx 80
//   bus sleep        TIME L1 SleepModeEvent entering sleep mode
//   go-to-sleep      TIME L1 SleepModeEvent entering sleep mode (go-to-sleep command)
// Header time is the nominal one of a 13-bit break; the full time is the frame's measured
// time where the receive path measured it, else nominal too. Written by nobody else's rules and so
// lost: the checksum model (read back by checking the checksum), an identifier byte with wrong
// parity bits, the break and sync bytes, the sequence number. A frame the end of input cut
// follows a comment line that says so.
class AscWriter final : public FileRecordWriter {
  public:
    // Takes ownership of an open file; `start_unix_us` is the wall-clock time of seconds 0.
    AscWriter(std::FILE* file, std::int64_t start_unix_us);
    bool write_entry(const TraceEntry& entry, double seconds) override;
    bool finish() override;

  private:
    bool put_line(const std::string& line) { return put(line.data(), line.size()); }
    bool ended_ = false;
};

// The line an ASC log holds for a record, without the line end; `timing` gives the full time
// where it was measured.
std::string asc_line(const LinFrameRecord& record, double seconds, const FrameTiming& timing = {});

} // namespace tarvek
