#include "cli/live_output.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <thread>

#include "cli/ldf_fields.h"
#include "cli/record_json.h"

namespace tarvek::cli {

bool lost_records_told(std::string_view command, const RecordQueue& queue, std::ostream& err) {
    const std::uint64_t lost = queue.lost();
    if (lost == 0) return false;
    err << "tarvek-cli " << command << ": " << lost << (lost == 1 ? " record was" : " records were")
        << " dropped: the output could not keep up with the bus\n";
    return true;
}

namespace {
std::string write_failure(const LiveOutput& output) {
    const int reason = output.writer->error_number();
    return "cannot write '" + output.path + "': " + std::strerror(reason != 0 ? reason : EIO);
}
} // namespace

int print_live_records(std::string_view command, CTransceiver_Lin& transceiver, Clock& clock, Io io,
                       long count, LdfFields* ldf, std::vector<LiveOutput>& outputs,
                       PendingMessages& messages, const StopSignals& signals,
                       const std::function<void(const TraceEntry&)>& on_printed) {
    long printed = 0;
    bool have_first = false;
    std::int64_t first = 0;
    std::string write_error; // the first file that could not be written, and why
    std::vector<TraceEntry> batch;
    // Prints and records what is queued; true once `count` records are out or an output failed.
    const auto drain = [&] {
        batch.clear();
        transceiver.queue().pop_batch(batch, 256);
        bool done = false;
        for (const TraceEntry& entry : batch) {
            const LinFrameRecord& record = entry.record;
            if (!have_first) {
                first = record.time_stamp;
                have_first = true;
            }
            const double seconds = clock.seconds(record.time_stamp - first);
            std::string line = entry_json(entry, seconds);
            if (ldf) ldf->add_to(line, entry.record);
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
        transceiver.close();
        transceiver.finish_open_frame();
        while (!drain() && !batch.empty()) {
        }
    };

    int code = exit_ok;
    for (;;) {
        if (drain()) break;
        messages.print(io.err);
        if (transceiver.device_lost()) {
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
    transceiver.close();
    messages.print(io.err);
    for (LiveOutput& o : outputs)
        if (!o.writer->finish() && write_error.empty()) write_error = write_failure(o);
    if (!write_error.empty()) {
        io.err << "tarvek-cli " << command << ": " << write_error << '\n';
        return exit_cannot_run;
    }
    return lost_records_told(command, transceiver.queue(), io.err) ? exit_input_errors : code;
}

} // namespace tarvek::cli
