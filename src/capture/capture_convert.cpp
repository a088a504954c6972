#include "capture/capture_convert.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <span>

#include "capture/asc_writer.h"
#include "capture/csv_writer.h"
#include "capture/pcapng_writer.h"
#include "capture/whole_file.h"
#include "lin/lin_rules.h"

namespace tarvek {

std::unique_ptr<RecordWriter> open_capture_writer(const std::string& path, CaptureFormat format,
                                                  std::int64_t start_unix_us, std::string& error,
                                                  const std::vector<std::string>& port_names) {
    if (format != CaptureFormat::pcapng && format != CaptureFormat::pcap &&
        format != CaptureFormat::csv && format != CaptureFormat::asc) {
        error = "no writer for " + std::string(format_name(format)) + " files";
        return nullptr;
    }
    return open_whole_file_writer(path, error, [&](std::FILE* file) {
        return make_capture_writer(file, format, start_unix_us, port_names);
    });
}

std::unique_ptr<RecordWriter> make_capture_writer(std::FILE* file, CaptureFormat format,
                                                  std::int64_t start_unix_us,
                                                  const std::vector<std::string>& port_names) {
    switch (format) {
    case CaptureFormat::csv:
        return std::make_unique<CsvWriter>(file, 6);
    case CaptureFormat::asc:
        return std::make_unique<AscWriter>(file, start_unix_us);
    default:
        // pcap is written as pcapng, which every reader of pcap files also reads.
        return std::make_unique<PcapngWriter>(file, start_unix_us, port_names);
    }
}

std::string_view conversion_loss(const CaptureRecord& capture, CaptureFormat target,
                                 bool source_has_date) {
    const LinFrameRecord& r = capture.record;
    const std::size_t n = r.data_length <= 8 ? r.data_length : 0;
    // pcapng keeps the mark in a packet comment, ASC in a comment line, JSON lines as "cut".
    const bool holds_cut = target != CaptureFormat::csv;
    if (capture.cut && !holds_cut)
        return "the mark of frames cut by the end of their input (read back as whole records)";
    switch (target) {
    case CaptureFormat::pcapng:
    case CaptureFormat::pcap:
        // A state the error bits cannot tell apart, and header bytes other than break and
        // sync, go into the packet's comments.
        return {};
    case CaptureFormat::csv:
    case CaptureFormat::json_lines:
        if (source_has_date)
            return "the date and time of day (times are kept from the first record)";
        return {};
    case CaptureFormat::asc: {
        if (capture.event != CaptureEvent::none) return {};
        const std::uint8_t pid = r.protected_id();
        if (r.state == FrameState::sync_break)
            return "the bytes of broken headers (a SyncError line holds none)";
        if (protected_id(pid & 0x3F) != pid)
            return "identifier bytes with wrong parity bits (ASC holds the identifier)";
        if ((r.state == FrameState::ok || r.state == FrameState::sw_break) &&
            detect_checksum_model(pid, std::span(r.data, n), r.data[n]) != r.checksum_model)
            return "checksum models the checksum does not show (ASC holds no model)";
        return {};
    }
    case CaptureFormat::unknown:
        break;
    }
    return {};
}

std::string_view timing_loss(const CaptureRecord& capture, CaptureFormat target) {
    const FrameTiming& t = capture.timing;
    if (!t.measured) return {};
    switch (target) {
    case CaptureFormat::pcapng:
    case CaptureFormat::pcap:
        // A frame read from a pcapng mark has no spaces to lose.
        if (t.too_long() && std::isnan(t.response_bits)) return {};
        return "the measured frame timing but for the time of a frame too long (the one "
               "pcapng marks)";
    case CaptureFormat::csv:
        return "the measured frame timing (bit times)";
    case CaptureFormat::asc:
        return "the measured frame timing (the full time is written, not read back)";
    default:
        return {};
    }
}

std::string start_loss(std::int64_t start_unix_us, CaptureFormat target, bool source_has_date) {
    if (target != CaptureFormat::asc || !source_has_date) return {};
    const std::int64_t below_ms = (start_unix_us % 1000 + 1000) % 1000;
    if (below_ms == 0) return {};
    return "the wall-clock time below the millisecond (the date line holds milliseconds: times "
           "of day move " +
           std::to_string(below_ms) + " us earlier)";
}

ConvertOutcome convert_capture(CaptureReader& reader, CaptureFormat target,
                               const WriterFactory& make_writer,
                               const std::function<bool(std::uint64_t)>& keep_going) {
    ConvertOutcome outcome;
    // The losses told so far: a few fixed texts, looked up for every record.
    std::vector<std::string_view> seen;
    const auto tell = [&](std::string_view loss) {
        if (loss.empty() || std::find(seen.begin(), seen.end(), loss) != seen.end()) return;
        seen.push_back(loss);
        outcome.losses.emplace_back(loss);
    };
    std::unique_ptr<RecordWriter> writer;
    std::int64_t first_us = 0;
    const bool has_date = reader.origin_unix_us().has_value();
    CaptureRecord capture;
    CaptureEntries to_entry;
    bool written = true;
    while (reader.next(capture)) {
        if (!writer) {
            first_us = capture.time_us;
            const std::int64_t start_us = reader.origin_unix_us().value_or(0) + first_us;
            writer = make_writer(start_us, outcome.write_error);
            if (!writer) return outcome;
            // Told once, before the records' losses.
            const std::string loss = start_loss(start_us, target, has_date);
            if (!loss.empty()) outcome.losses.push_back(loss);
        }
        tell(conversion_loss(capture, target, has_date));
        tell(timing_loss(capture, target));
        const double seconds = static_cast<double>(capture.time_us - first_us) / 1e6;
        if (!writer->write_entry(to_entry(capture), seconds)) {
            written = false;
            break;
        }
        ++outcome.records;
        if (keep_going && outcome.records % 4096 == 0 && !keep_going(reader.offset())) {
            outcome.cancelled = true;
            break;
        }
    }
    outcome.read_error = reader.error();
    outcome.notes = reader.notes();
    // A capture without records still gives a file of the target format; one that could
    // not be read at all gives none.
    if (!writer && !outcome.read_error.empty()) return outcome;
    if (!writer) writer = make_writer(reader.origin_unix_us().value_or(0), outcome.write_error);
    if (!writer) return outcome;
    if (!writer->finish() || !written) {
        const int reason = writer->error_number();
        outcome.write_error = reason != 0 ? std::strerror(reason) : "the file could not be written";
    }
    return outcome;
}

} // namespace tarvek
