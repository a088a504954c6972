#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/record_writer.h"
#include "cli/live_output.h"
#include "lin/record_queue.h"
#include "serial/clock.h"

namespace tarvek::cli {

// Opens `path` for the records of a live command: pcapng or CSV as the option says, whatever
// the file is called; a pcapng file names the interface of each port by its device text.
// Null, with the reason in `error`, when it cannot be written.
std::unique_ptr<RecordWriter>
open_live_writer(const std::string& path, bool pcapng, std::string& error,
                 const std::vector<std::string>& interface_names = {});

// The bus beside a command's own output (`run`, `diag`): every record of the transceiver's
// queue into the --csv and --pcap files, as `monitor` writes them for the same bus.
class BusRecording {
  public:
    // Opens the files named; false, with the reason on `err`, when one cannot be written.
    bool open(std::string_view command, const std::optional<std::string>& csv,
              const std::optional<std::string>& pcap, std::ostream& err);
    // Writes what `queue` holds; without files it only empties it, since nobody else reads it.
    void take(RecordQueue& queue, const Clock& clock);
    // A file could not be written: the command stops, as `monitor` does.
    bool failed() const { return !error_.empty(); }
    // Closes the files complete; false, with the reason on `err`, when one could not be written.
    bool finish(std::string_view command, std::ostream& err);

  private:
    std::vector<LiveOutput> outputs_;
    std::vector<TraceEntry> batch_;
    bool have_first_ = false;
    std::int64_t first_ = 0;
    std::string error_; // the first file that could not be written, and why
};

} // namespace tarvek::cli
