/*
 * Shared ground for commands that decode captures: it loads a description file with its runtime
 * tables, walks a capture entry by entry, and keeps a command to one bus. The walkers push entries
 * into a callback with times relative to the first entry, and return the exit code the command can
 * pass on. The record walker is a filter over the entry walker.
 */
#include "cli/capture_signals.h"

#include <ostream>

#include "capture/capture_reader.h"
#include "cli/args.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cluster/ldf_convert.h"

namespace tarvek::cli {

CaptureFormat named_capture_format(const std::string& name, std::string_view option) {
    const CaptureFormat format = format_from_name(name);
    if (format == CaptureFormat::unknown)
        throw UsageError{std::string(option) + ": unknown format '" + name + "'"};
    return format;
}

std::unique_ptr<LoadedLdf> load_ldf_for_decoding(const std::string& path, std::ostream& err) {
    auto loaded = std::make_unique<LoadedLdf>();
    loaded->file = std::make_unique<ldf::LDF>(path, false);
    if (!loaded->file->file_read) {
        err << "tarvek-cli: cannot read " << path << ": "
            << unread_file_message(path, *loaded->file) << '\n';
        return nullptr;
    }
    loaded->tables = convert_ldf(*loaded->file);
    return loaded;
}

int for_each_capture_entry(const std::string& path,
                           const std::function<void(const TraceEntry&, double)>& take,
                           std::ostream& err, const char* command) {
    std::string error;
    auto reader = open_capture(path, CaptureFormat::unknown, error);
    if (!reader) {
        err << "tarvek-cli " << command << ": " << error << '\n';
        return exit_cannot_run;
    }
    CaptureRecord r;
    CaptureEntries entries;
    std::optional<std::int64_t> first;
    while (reader->next(r)) {
        if (!first) first = r.time_us;
        // Stamps of 1,500,000 and 1,750,000 µs are handed out as 0 and 0.25 s. A stamp earlier
        // than the first gives a negative time.
        take(entries(r), static_cast<double>(r.time_us - *first) / 1e6);
    }
    // next() returns false both at the end and at a fault; only the error text tells them apart.
    if (!reader->error().empty()) {
        err << "tarvek-cli " << command << ": " << path << ": " << reader->error() << '\n';
        return exit_input_errors;
    }
    return exit_ok;
}

int for_each_capture_record(const std::string& path,
                            const std::function<void(const LinFrameRecord&, double)>& take,
                            std::ostream& err, const char* command) {
    return for_each_capture_entry(
        path,
        [&](const TraceEntry& entry, double seconds) {
            // Times still count from the first entry, even when that was an event passed over
            // here.
            if (entry.is_record()) take(entry.record, seconds);
        },
        err, command);
}

// Without a given port the first call settles the choice for good, so calls must follow capture
// order. Ports 2, 1, 2 give true, false, true and leave others_ at 1.
bool PortChoice::takes(std::uint8_t port) {
    if (!port_) port_ = port;
    if (port == *port_) return true;
    ++others_;
    return false;
}

void PortChoice::tell(std::string_view command, std::ostream& err) const {
    tell_other_ports(command, others_, err);
}

void tell_other_ports(std::string_view command, std::uint64_t others, std::ostream& err) {
    if (others == 0) return;
    err << "tarvek-cli " << command << ": " << others
        << (others == 1 ? " record of another port was" : " records of other ports were")
        << " left out (--port N chooses the bus)\n";
}

} // namespace tarvek::cli
