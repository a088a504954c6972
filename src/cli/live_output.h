#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/record_writer.h"
#include "cli/commands.h"
#include "cli/device_args.h"
#include "lin/record_queue.h"
#include "lin/transceiver_lin.h"
#include "serial/clock.h"

namespace tarvek::cli {

// At the end of a live command: when the queue had to refuse records (its reader fell behind),
// says how many on `err`; true when it did, and the command then exits 1.
bool lost_records_told(std::string_view command, const RecordQueue& queue, std::ostream& err);
bool lost_records_told(std::string_view command, std::uint64_t lost, std::ostream& err);

class LdfFields;

// A file a live command records into as records come.
struct LiveOutput {
    std::string path;
    std::unique_ptr<RecordWriter> writer;
};

// "cannot write 'PATH': REASON" for an output whose writer failed, with the system's reason.
std::string write_failure(const LiveOutput& output);

// How long a port that is quiet holds the others' records back when several are merged in
// time order (PortMerge): longer than a record waits for its time-out in the receive path,
// capped so that a long time-out keeps the stream live.
std::int64_t reorder_window(std::span<CTransceiver_Lin* const> transceivers, const Clock& clock);

// What the live commands do with their transceiver's records: each one a JSON line on
// `io.out` as it comes (with the description file's fields when `ldf` is given) and into every
// output, flushed at once so a pipe sees it; until `count` records (0: no limit), Ctrl-C, a
// lost device or an output that failed. On the way out the open frame is finished and the
// whole queue written, the transceiver closed and the outputs finished. Returns the exit code:
// 1 for a lost device or dropped records, 2 for an output that could not be written.
// `on_printed` sees each entry that was printed, for a summary that agrees with the lines.
int print_live_records(std::string_view command, CTransceiver_Lin& transceiver, Clock& clock, Io io,
                       long count, LdfFields* ldf, std::vector<LiveOutput>& outputs,
                       PendingMessages& messages, const StopSignals& signals,
                       const std::function<void(const TraceEntry&)>& on_printed = {});

// The same for several ports at once: their records in one stream ordered by time (see
// PortMerge), each with the description file of its port (`ldf[i]` for `transceivers[i]`,
// null for none). Ctrl-C or a lost device on any port ends every port: the frames still open
// are finished and everything queued is written.
int print_live_records(std::string_view command, std::span<CTransceiver_Lin* const> transceivers,
                       Clock& clock, Io io, long count, std::span<LdfFields* const> ldf,
                       std::vector<LiveOutput>& outputs, PendingMessages& messages,
                       const StopSignals& signals,
                       const std::function<void(const TraceEntry&)>& on_printed = {});

} // namespace tarvek::cli
