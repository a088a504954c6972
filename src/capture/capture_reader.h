#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture_input.h"
#include "capture/capture_record.h"

namespace tarvek {

enum class CaptureFormat { unknown, pcapng, pcap, csv, json_lines, asc };

// "pcapng", "pcap", "csv", "jsonl", "asc": the names --from and --to take.
std::string_view format_name(CaptureFormat format);
CaptureFormat format_from_name(std::string_view name);
// By the file's extension: .pcapng, .pcap, .csv, .jsonl/.json/.ndjson, .asc.
CaptureFormat format_from_path(std::string_view path);

// Reads the records of one capture, one at a time, in file order. A reader never throws:
// at a fault it stops, and error() tells what and where (a byte offset or a line), while
// every record before the fault has been handed out.
class CaptureReader {
  public:
    virtual ~CaptureReader();

    // The next record; false at the end of the capture or at a fault. Its sequence number is
    // the capture's own where the format keeps one, else counted from 1 (wrapping at 256) as
    // the receive path counts.
    bool next(CaptureRecord& out);
    // Empty after a clean end.
    const std::string& error() const { return error_; }
    // The wall-clock time (microseconds since 1970) of time 0, when the format holds one.
    std::optional<std::int64_t> origin_unix_us() const { return origin_; }
    // How far the reading has got, and of how much (0 when the size is not known).
    std::uint64_t offset() const { return input_->offset(); }
    std::uint64_t size() const { return input_->size(); }
    // Records the reader stepped over on purpose (other link types, other buses).
    std::uint64_t skipped() const { return skipped_; }
    // The device text of each port so far (port N at N - 1; empty where the capture names
    // none), where the format keeps one: a pcapng's interface names.
    const std::vector<std::string>& port_names() const { return port_names_; }
    // What the reader passed over that a user may miss (each kind once, where first met).
    const std::vector<std::string>& notes() const { return notes_; }

    // Record times lie within this many microseconds of the origin (some 126 years).
    static constexpr std::int64_t time_limit_us = 4'000'000'000'000'000;

  protected:
    explicit CaptureReader(std::unique_ptr<CaptureInput> input) : input_(std::move(input)) {}
    // Reads one record; false at the end, or after fail().
    virtual bool read(CaptureRecord& out) = 0;
    bool fail(std::string message);
    // A fault of the text line read last: "line N: what".
    bool fail_line(const std::string& what);
    // The next line of a text capture that is not blank, counted in line_; false at the
    // end, or after a fault for a line longer than `limit`.
    bool next_text_line(std::string_view& line, std::size_t limit);
    // Counts a line stepped over and tells it once per `kind`: "KIND lines skipped (first on
    // line N): why".
    void skip_line(std::string_view kind, std::string_view why);

    std::unique_ptr<CaptureInput> input_;
    // Set by read() when the format kept the record's sequence number; otherwise the records
    // are numbered from 1 as the receive path numbers them.
    bool sequence_kept_ = false;
    std::optional<std::int64_t> origin_;
    std::uint64_t skipped_ = 0;
    std::uint64_t line_ = 0;
    // Where the record read last starts: a reader that steps over blocks before its record
    // sets it; else it is where the reading of the record began.
    std::uint64_t record_at_ = 0;
    std::vector<std::string> port_names_;

  private:
    std::uint8_t sequence_ = 0;
    std::vector<std::string> notes_;
    std::set<std::string, std::less<>> noted_;
    std::string error_;
    bool done_ = false;
    bool handed_out_ = false;
};

// The reader for a format (unknown: found from the first bytes), over an input.
std::unique_ptr<CaptureReader> make_capture_reader(std::unique_ptr<CaptureInput> input,
                                                   CaptureFormat format);
// Opens `path` and reads it as `format` (unknown: by the extension, else the first bytes).
// Null with the reason in `error` when the file cannot be opened.
std::unique_ptr<CaptureReader> open_capture(const std::string& path, CaptureFormat format,
                                            std::string& error);

} // namespace tarvek
