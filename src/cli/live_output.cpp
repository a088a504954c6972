#include "cli/live_output.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <thread>

#include "cli/ldf_fields.h"
#include "cli/record_json.h"
#include "monitor/port_merge.h"

namespace tarvek::cli {

bool lost_records_told(std::string_view command, const RecordQueue& queue, std::ostream& err) {
    return lost_records_told(command, queue.lost(), err);
}

bool lost_records_told(std::string_view command, std::uint64_t lost, std::ostream& err) {
    if (lost == 0) return false;
    err << "tarvek-cli " << command << ": " << lost << (lost == 1 ? " record was" : " records were")
        << " dropped: the output could not keep up with the bus\n";
    return true;
}

std::string write_failure(const LiveOutput& output) {
    const int reason = output.writer->error_number();
    return "cannot write '" + output.path + "': " + std::strerror(reason != 0 ? reason : EIO);
}

std::int64_t reorder_window(std::span<CTransceiver_Lin* const> transceivers, const Clock& clock) {
    std::uint32_t longest_ms = 0;
    for (const CTransceiver_Lin* t : transceivers)
        longest_ms = std::max(longest_ms, t->settings().timeout_ms);
    return reorder_window_ticks(longest_ms, clock.frequency());
}

int print_live_records(std::string_view command, CTransceiver_Lin& transceiver, Clock& clock, Io io,
                       long count, LdfFields* ldf, std::vector<LiveOutput>& outputs,
                       PendingMessages& messages, const StopSignals& signals,
                       const std::function<void(const TraceEntry&)>& on_printed) {
    CTransceiver_Lin* const one[] = {&transceiver};
    LdfFields* const fields[] = {ldf};
    return print_live_records(command, one, clock, io, count, fields, outputs, messages, signals,
                              on_printed);
}

int print_live_records(std::string_view command, std::span<CTransceiver_Lin* const> transceivers,
                       Clock& clock, Io io, long count, std::span<LdfFields* const> ldf,
                       std::vector<LiveOutput>& outputs, PendingMessages& messages,
                       const StopSignals& signals,
                       const std::function<void(const TraceEntry&)>& on_printed) {
    std::vector<RecordQueue*> queues;
    for (CTransceiver_Lin* t : transceivers)
        queues.push_back(&t->queue());
    PortMerge merge(queues, reorder_window(transceivers, clock));
    bool stopped = false; // every transceiver closed: the merge hands out all it holds
    const auto fields_of = [&](const LinFrameRecord& record) -> LdfFields* {
        for (std::size_t i = 0; i < transceivers.size() && i < ldf.size(); ++i)
            if (transceivers[i]->settings().port_number == record.port) return ldf[i];
        return transceivers.size() == 1 && !ldf.empty() ? ldf[0] : nullptr;
    };
    long printed = 0;
    bool have_first = false;
    std::int64_t first = 0;
    std::string write_error; // the first file that could not be written, and why
    std::vector<TraceEntry> batch;
    // Prints and records what is queued; true once `count` records are out or an output failed.
    const auto drain = [&] {
        batch.clear();
        if (stopped)
            merge.pop_all(batch, 256);
        else
            merge.pop_ready(batch, clock.now(), 256);
        bool done = false;
        for (const TraceEntry& entry : batch) {
            const LinFrameRecord& record = entry.record;
            if (!have_first) {
                first = record.time_stamp;
                have_first = true;
            }
            const double seconds = clock.seconds(record.time_stamp - first);
            std::string line = entry_json(entry, seconds);
            if (LdfFields* fields = fields_of(record)) fields->add_to(line, entry.record);
            io.out << line << '\n';
            if (on_printed) on_printed(entry);
            for (LiveOutput& o : outputs)
                if (!o.writer->write_entry(entry, seconds) && write_error.empty())
                    write_error = write_failure(o);
            if (entry.is_record() && count > 0 && ++printed >= count) {
                done = true;
                break;
            }
        }
        io.out.flush();
        for (LiveOutput& o : outputs)
            if (!batch.empty() && !o.writer->flush() && write_error.empty())
                write_error = "cannot write '" + o.path + "': " + std::strerror(errno);
        return done || !write_error.empty() || !io.out;
    };
    // Everything still queued, the frame still open included, once the thread has ended.
    const auto drain_all = [&] {
        for (CTransceiver_Lin* t : transceivers)
            t->close();
        for (CTransceiver_Lin* t : transceivers)
            t->finish_open_frame();
        stopped = true;
        while (!drain() && !batch.empty()) {
        }
    };

    int code = exit_ok;
    for (;;) {
        if (drain()) break;
        messages.print(io.err);
        const bool lost = std::any_of(transceivers.begin(), transceivers.end(),
                                      [](const CTransceiver_Lin* t) { return t->device_lost(); });
        if (lost) {
            drain_all(); // the thread has told its message once it is joined
            code = exit_input_errors;
            break;
        }
        if (signals.requested()) {
            drain_all();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (CTransceiver_Lin* t : transceivers)
        t->close();
    messages.print(io.err);
    for (LiveOutput& o : outputs)
        if (!o.writer->finish() && write_error.empty()) write_error = write_failure(o);
    if (!write_error.empty()) {
        io.err << "tarvek-cli " << command << ": " << write_error << '\n';
        return exit_cannot_run;
    }
    std::uint64_t lost = 0;
    for (CTransceiver_Lin* t : transceivers)
        lost += t->queue().lost();
    return lost_records_told(command, lost, io.err) ? exit_input_errors : code;
}

} // namespace tarvek::cli
