#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture_reader.h"
#include "capture/record_writer.h"

namespace tarvek {

// A writer for a capture format that the core writes (pcapng, pcap, CSV with microsecond
// times, ASC), whose file appears whole when finish() succeeds; null with the reason in
// `error` when the file cannot be made or the format has no writer here. `port_names` names
// the ports' interfaces of a pcapng (see CaptureReader::port_names).
std::unique_ptr<RecordWriter> open_capture_writer(const std::string& path, CaptureFormat format,
                                                  std::int64_t start_unix_us, std::string& error,
                                                  const std::vector<std::string>& port_names = {});

// The writer of one of those formats on an open stream that it then owns.
std::unique_ptr<RecordWriter> make_capture_writer(std::FILE* file, CaptureFormat format,
                                                  std::int64_t start_unix_us,
                                                  const std::vector<std::string>& port_names = {});

// What a record loses when written in `target`, as a phrase ("the bytes of broken headers
// ..."), one of a few fixed texts; empty when the target keeps all of it.
std::string_view conversion_loss(const CaptureRecord& record, CaptureFormat target,
                                 bool source_has_date);

// What a record's measured frame timing loses in `target`; empty when the target keeps it
// or the record has none.
std::string_view timing_loss(const CaptureRecord& record, CaptureFormat target);

// What the wall-clock time of the first record loses in `target` (ASC's date line holds
// milliseconds); empty when nothing is lost or the source has no wall-clock time.
std::string start_loss(std::int64_t start_unix_us, CaptureFormat target, bool source_has_date);

// Makes the writer once the first record's wall-clock time is known.
using WriterFactory =
    std::function<std::unique_ptr<RecordWriter>(std::int64_t start_unix_us, std::string& error)>;

struct ConvertOutcome {
    std::uint64_t records = 0;
    std::string read_error;          // the reader's fault (the records before it were written)
    std::string write_error;         // the writer could not be made or written
    std::vector<std::string> losses; // each kind of loss once, in the order met
    std::vector<std::string> notes;  // what the reader passed over (CaptureReader::notes)
    bool cancelled = false;
};

// Copies every record of `reader` into the writer the factory makes, with the times
// relative to the first record. `keep_going` is asked now and then with the bytes read so
// far; false stops the copy (what was written is kept and closed properly).
ConvertOutcome convert_capture(CaptureReader& reader, CaptureFormat target,
                               const WriterFactory& make_writer,
                               const std::function<bool(std::uint64_t)>& keep_going = {});

} // namespace tarvek
