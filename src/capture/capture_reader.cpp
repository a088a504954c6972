/*
 * Holds what the capture readers share: choosing a reader for an input, and the loop that hands
 * out its records. A format comes from the caller, else from the file's extension, else from the
 * first bytes. Callers use next(), which wraps a format's own read() with the time range check,
 * the sequence numbers, the time stamp and the end-of-capture checks. A fault is kept as text in
 * error_, and once next() has returned false it keeps doing so.
 */
#include "capture/capture_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "capture/asc_reader.h"
#include "capture/csv_reader.h"
#include "capture/json_lines_reader.h"
#include "capture/pcap_reader.h"

namespace tarvek {

namespace {
struct Named {
    CaptureFormat format;
    std::string_view name;
};
// The unknown format has no entry, so looking it up falls through to "unknown" in one direction
// and to CaptureFormat::unknown in the other.
constexpr Named names[] = {{CaptureFormat::pcapng, "pcapng"},
                           {CaptureFormat::pcap, "pcap"},
                           {CaptureFormat::csv, "csv"},
                           {CaptureFormat::json_lines, "jsonl"},
                           {CaptureFormat::asc, "asc"}};

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The format of an input whose name says nothing, from its first bytes.
CaptureFormat sniff(CaptureInput& input) {
    // The result is ignored on purpose: a shorter input is judged by the bytes it has. Nothing is
    // consumed, so the reader chosen still starts at byte 0.
    input.need(64);
    const std::uint8_t* p = input.data();
    const std::size_t n = input.available();
    if (n >= 4) {
        std::uint32_t magic;
        std::memcpy(&magic, p, 4);
        // This number has the same bytes in either order (0A 0D 0D 0A), so one comparison does for
        // files of both byte orders.
        if (magic == 0x0A0D0D0A) return CaptureFormat::pcapng;
        // The microsecond and the nanosecond magic, each as it looks in both byte orders.
        for (std::uint32_t m : {0xA1B2C3D4u, 0xD4C3B2A1u, 0xA1B23C4Du, 0x4D3CB2A1u})
            if (magic == m) return CaptureFormat::pcap;
    }
    const std::string_view text(reinterpret_cast<const char*>(p), n);
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text[first] == '{') return CaptureFormat::json_lines;
    // The second form is the same header after a UTF-8 byte order mark: three bytes and four make
    // seven.
    if (text.substr(0, 4) == "No.," || text.substr(0, 7) == "\xef\xbb\xbfNo.,")
        return CaptureFormat::csv;
    if (text.substr(0, 5) == "date " || text.substr(0, 5) == "base ") return CaptureFormat::asc;
    return CaptureFormat::unknown;
}
// Bytes that are none of the formats: the reader says so at once.
class UnknownReader final : public CaptureReader {
  public:
    explicit UnknownReader(std::unique_ptr<CaptureInput> input) : CaptureReader(std::move(input)) {}

  protected:
    bool read(CaptureRecord&) override {
        // sniff() has already tried to fill the window, so an empty one here means the input gave
        // no bytes.
        if (input_->available() == 0) return fail("the file is empty: no capture in it");
        return fail("not a capture of a known format (pcapng, pcap, Tarvek CSV, JSON lines, ASC)");
    }
};
} // namespace

std::string_view format_name(CaptureFormat format) {
    for (const Named& n : names)
        if (n.format == format) return n.name;
    return "unknown";
}

CaptureFormat format_from_name(std::string_view name) {
    const std::string l = lower(name);
    if (l == "json" || l == "ndjson") return CaptureFormat::json_lines;
    for (const Named& n : names)
        if (n.name == l) return n.format;
    return CaptureFormat::unknown;
}

CaptureFormat format_from_path(std::string_view path) {
    // A dot before the last slash belongs to a directory: "run.csv/capture" has no extension and
    // gives unknown.
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return CaptureFormat::unknown;
    return format_from_name(path.substr(dot + 1));
}

CaptureReader::~CaptureReader() = default;

bool CaptureReader::next(CaptureRecord& out) {
    if (done_) return false;
    // Only a default, set before read() so that a reader that passes over other blocks first can
    // replace it.
    record_at_ = input_->offset();
    if (read(out)) {
        // Any two times of a capture then differ by less than 8e15 us, so no difference or
        // conversion onto a nanosecond clock overflows downstream.
        if (out.time_us > time_limit_us || out.time_us < -time_limit_us) {
            const std::string what =
                "record time out of range (" + std::to_string(out.time_us) + " us)";
            // Text captures tell the line of the record, binary ones where its block starts.
            if (line_ > 0)
                fail_line(what);
            else
                fail(what + " at byte " + std::to_string(record_at_));
        } else {
            // Counts records that bring their own number too, so one without continues from its
            // position in the capture. The eight-bit counter goes from 255 to 0.
            ++sequence_;
            if (!sequence_kept_) out.record.sequence = sequence_;
            // Cleared after each record, so a reader must set it again for every record whose
            // number it keeps.
            sequence_kept_ = false;
            // The views and the statistics take a record's time from its stamp, in
            // microseconds.
            out.record.time_stamp = out.time_us;
            handed_out_ = true;
            return true;
        }
    }
    // Reached at the end of the capture, after a fault in read() and for a time out of range. The
    // checks below fill in an error only where none is set, so the more exact message of a reader
    // stands.
    done_ = true;
    if (error_.empty() && input_->failed())
        error_ = "read error at byte " + std::to_string(input_->offset());
    // A file of no bytes at all is a fault in every format (the binary ones lack their
    // header); a capture that holds its format's frame but no records is a sound, empty one.
    if (error_.empty() && !handed_out_ && input_->offset() == 0 && !input_->need(1))
        error_ = "the file is empty: no capture in it";
    return false;
}

bool CaptureReader::fail(std::string message) {
    // The first fault wins, since later ones may only follow from it. Returning false lets read()
    // end with "return fail(...)".
    if (error_.empty()) error_ = std::move(message);
    return false;
}

bool CaptureReader::fail_line(const std::string& what) {
    return fail("line " + std::to_string(line_) + ": " + what);
}

bool CaptureReader::next_text_line(std::string_view& line, std::size_t limit) {
    for (;;) {
        bool too_long = false;
        const bool got = input_->next_line(line, limit, too_long);
        // A line that is too long is not consumed but is still counted, so the message names that
        // line and not the one before it. Blank lines count too, which keeps the numbers in step
        // with a text editor.
        if (got || too_long) ++line_;
        if (too_long)
            return fail_line("line too long (more than " + std::to_string(limit) + " bytes)");
        // No error is set here: next() finds out whether the input ended or a read failed.
        if (!got) return false;
        const auto first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos) return true;
    }
}

void CaptureReader::skip_line(std::string_view kind, std::string_view why) {
    ++skipped_;
    // Every skipped line is counted above, but only the first of its kind leaves a note, so a long
    // capture cannot flood the list.
    if (!noted_.emplace(kind).second) return;
    notes_.push_back(std::string(kind) + " lines skipped (first on line " + std::to_string(line_) +
                     "): " + std::string(why));
}

std::unique_ptr<CaptureReader> make_capture_reader(std::unique_ptr<CaptureInput> input,
                                                   CaptureFormat format) {
    if (format == CaptureFormat::unknown) format = sniff(*input);
    switch (format) {
    case CaptureFormat::pcapng:
    // One reader serves both formats, so a mix-up between the two names does not change which
    // reader is made.
    case CaptureFormat::pcap:
        return std::make_unique<PcapReader>(std::move(input));
    case CaptureFormat::unknown:
        return std::make_unique<UnknownReader>(std::move(input));
    case CaptureFormat::csv:
        return std::make_unique<CsvReader>(std::move(input));
    case CaptureFormat::json_lines:
        return std::make_unique<JsonLinesReader>(std::move(input));
    case CaptureFormat::asc:
        return std::make_unique<AscReader>(std::move(input));
    }
    // The switch covers every enumerator, so only a value outside the enumeration gets here.
    return nullptr;
}

std::unique_ptr<CaptureReader> open_capture(const std::string& path, CaptureFormat format,
                                            std::string& error) {
    auto input = CaptureInput::open(path, error);
    if (!input) return nullptr;
    // The extension goes before the contents: a file named .csv goes to the CSV reader whatever it
    // holds, and the first bytes are looked at only when the extension tells nothing.
    if (format == CaptureFormat::unknown) format = format_from_path(path);
    return make_capture_reader(std::move(input), format);
}

} // namespace tarvek
