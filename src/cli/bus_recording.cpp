/*
 * Copies the records of a receive queue into as many as two files at once, one CSV and one pcapng.
 * open() adds an output for each path given, take() drains the queue into all of them, and
 * finish() completes and drops them. The first write failure is kept in error_ until finish()
 * prints it.
 */
#include "cli/bus_recording.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "capture/csv_writer.h"
#include "capture/pcapng_writer.h"

namespace tarvek::cli {

std::unique_ptr<RecordWriter> open_live_writer(const std::string& path, bool pcapng,
                                               std::string& error,
                                               const std::vector<std::string>& interface_names) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    if (!pcapng) return std::make_unique<CsvWriter>(file);
    using namespace std::chrono;
    // The start time is the wall clock in microseconds at opening, while write_entry() is given
    // seconds counted from the first record.
    return std::make_unique<PcapngWriter>(
        file, duration_cast<microseconds>(system_clock::now().time_since_epoch()).count(),
        interface_names);
}

bool BusRecording::open(std::string_view command, const std::optional<std::string>& csv,
                        const std::optional<std::string>& pcap, std::ostream& err) {
    for (const auto& [path, pcapng] : {std::pair{csv, false}, std::pair{pcap, true}}) {
        if (!path) continue;
        std::string error;
        auto writer = open_live_writer(*path, pcapng, error);
        if (!writer) {
            err << "tarvek-cli " << command << ": " << error << '\n';
            return false;
        }
        outputs_.push_back({*path, std::move(writer)});
    }
    return true;
}

void BusRecording::take(RecordQueue& queue, const Clock& clock) {
    if (outputs_.empty()) {
        queue.clear();
        return;
    }
    batch_.clear();
    queue.pop_batch(batch_, queue.size());
    for (const TraceEntry& entry : batch_) {
        if (!have_first_) {
            first_ = entry.record.time_stamp;
            have_first_ = true;
        }
        // The origin outlives a batch: with a first stamp of 5,000 ticks, an entry stamped 7,000
        // is written at the time of 2,000 ticks, whichever call of take() brings it.
        const double seconds = clock.seconds(entry.record.time_stamp - first_);
        // A failing file does not keep the entry from the other one, and later failures leave the
        // first message in place.
        for (LiveOutput& o : outputs_)
            if (!o.writer->write_entry(entry, seconds) && error_.empty()) error_ = write_failure(o);
    }
}

bool BusRecording::finish(std::string_view command, std::ostream& err) {
    // finish() stands first in the condition so that each writer is completed even when error_ is
    // already set.
    for (LiveOutput& o : outputs_)
        if (!o.writer->finish() && error_.empty()) error_ = write_failure(o);
    outputs_.clear();
    if (error_.empty()) return true;
    err << "tarvek-cli " << command << ": " << error_ << '\n';
    return false;
}

} // namespace tarvek::cli
