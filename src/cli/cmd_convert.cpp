/*
 * Implements the convert command, which copies a capture from one format to another. run_convert
 * settles both formats, opens the input and passes it to convert_capture with a callback that
 * makes the output writer. JSON lines are written through JsonLinesWriter, the other formats
 * through open_capture_writer. The outcome comes back as losses, notes, errors and a record count,
 * and the order in which these are checked decides the messages and the exit code.
 */
#include <cstdio>
#include <ostream>

#include "capture/capture_convert.h"
#include "capture/whole_file.h"
#include "cli/args.h"
#include "cli/capture_signals.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/record_json.h"

namespace tarvek::cli {

namespace {

// The JSON lines of `monitor`, so a capture in any format can be read as text.
class JsonLinesWriter final : public FileRecordWriter {
  public:
    explicit JsonLinesWriter(std::FILE* file) : FileRecordWriter(file) {}
    bool write_entry(const TraceEntry& entry, double seconds) override {
        // append_entry_json adds to the end of the string, so without this the earlier lines would
        // be written again with each entry.
        line_.clear();
        append_entry_json(line_, entry, seconds);
        line_.push_back('\n');
        // The line goes out with its newline in one put, whose result is returned so that the
        // caller learns of a failed write.
        return put(line_.data(), line_.size());
    }

  private:
    std::string line_; // reused for every line
};

// A given name wins, and the path is then not looked at. `what` is the option to name in messages:
// with no --to and an OUT of unknown extension, the UsageError ends in "give --to".
CaptureFormat format_option(const std::optional<std::string>& name, const std::string& path,
                            std::string_view what) {
    if (name) return named_capture_format(*name, what);
    const CaptureFormat format = format_from_path(path);
    if (format == CaptureFormat::unknown)
        throw UsageError{"'" + path + "': the format is not known by its extension; give " +
                         std::string(what)};
    return format;
}

constexpr Option convert_options[] = {
    text_option("--from", "FORMAT",
                "the format of IN (default: by its extension, else its first bytes)"),
    text_option("--to", "FORMAT", "the format of OUT (default: by its extension)"),
};

constexpr std::string_view convert_usage =
    R"(usage: tarvek-cli convert [--from FORMAT] [--to FORMAT] IN OUT

Converts a capture record by record. Formats, by extension or named with --from/--to:
  pcapng, pcap   LINKTYPE_LIN (212), any writer's, several interfaces (.pcapng, .pcap;
                 pcap is written as pcapng)
  csv            Tarvek's CSV (the log's columns; times written to the microsecond)
  jsonl          the JSON lines of tarvek-cli monitor and decode (.jsonl, .json, .ndjson)
  asc            Vector ASC LIN lines (.asc)
Without --from the input's format comes from its extension, else from its first bytes.
Records keep their times (microseconds), identifiers, data, checksums, checksum models,
states and measured frame timing where the target can hold them; wake-ups and bus sleeps
are kept in every format. What the target cannot hold is said once per kind on stderr.
Prints the number of records converted.
OUT appears only when it is written whole: a conversion that fails or is interrupted leaves
the file that was there (OUT never is IN, by any name).)";

constexpr std::string_view convert_end =
    R"(Exit 0 when converted, 1 when the input has a fault (the records before it are
converted, the fault is told with its byte offset or line), 2 when a file cannot be read or
written or the arguments are wrong.

examples:
  tarvek-cli convert trace.pcapng trace.asc
  tarvek-cli convert --from jsonl monitor.txt trace.pcapng
  tarvek-cli monitor --count 100 virtual:examples/demo.bus > t.jsonl; tarvek-cli convert t.jsonl t.csv)";

int run_convert(std::vector<std::string> raw, Io io) {
    const ParsedOptions args = parse_options(convert_options, std::move(raw));
    const std::optional<std::string> from = args.text("--from");
    const std::optional<std::string> to = args.text("--to");
    const std::vector<std::string>& rest = args.positional();
    if (rest.size() != 2) throw UsageError{"needs IN and OUT"};
    // An unknown extension is no error for IN, so format_option is called only when there is a
    // name; otherwise `unknown` may pass on to open_capture.
    const CaptureFormat in_format = from ? format_option(from, rest[0], "--from")
                                         : format_from_path(rest[0]); // else by its first bytes
    const CaptureFormat out_format = format_option(to, rest[1], "--to");
    // Comes before either file is opened, so a refused pair of paths leaves both as they were.
    refuse_outputs_over_inputs({rest[1]}, {rest[0]});

    std::string error;
    auto reader = open_capture(rest[0], in_format, error);
    if (!reader) {
        io.err << "tarvek-cli convert: " << error << '\n';
        return exit_cannot_run;
    }
    const std::string& out = rest[1];
    bool made = false;
    // Called by convert_capture with the start time and a place for the reason of a failure. It
    // refers to `reader`, `made` and `out`, which live until run_convert returns. The JSON lines
    // branch uses neither the start time nor the port names.
    const auto make_writer = [&](std::int64_t start_us,
                                 std::string& why) -> std::unique_ptr<RecordWriter> {
        auto writer =
            out_format == CaptureFormat::json_lines
                ? open_whole_file_writer(
                      out, why,
                      [](std::FILE* file) { return std::make_unique<JsonLinesWriter>(file); })
                : open_capture_writer(out, out_format, start_us, why, reader->port_names());
        made = writer != nullptr;
        return writer;
    };
    const ConvertOutcome outcome = convert_capture(*reader, out_format, make_writer);
    for (const std::string& loss : outcome.losses)
        io.err << "tarvek-cli convert: " << format_name(out_format) << " cannot hold " << loss
               << '\n';
    for (const std::string& note : outcome.notes)
        io.err << "tarvek-cli convert: " << rest[0] << ": " << note << '\n';
    // A write error is tested first: when both errors are set, only this one is told and the exit
    // code is 2, not 1.
    if (!outcome.write_error.empty()) {
        // Once the file was made, the error is the system's reason alone.
        io.err << "tarvek-cli convert: " << (made ? "cannot write '" + out + "': " : "")
               << outcome.write_error << '\n';
        return exit_cannot_run;
    }
    if (!outcome.read_error.empty()) {
        io.err << "tarvek-cli convert: " << rest[0] << ": " << outcome.read_error << " ("
               << outcome.records << " records before it were converted)\n";
        return exit_input_errors;
    }
    // With 120 records and 5 skipped this prints "120 records (5 of other buses skipped)"; with
    // none skipped the bracket is left out.
    io.out << outcome.records << " records";
    if (reader->skipped() > 0) io.out << " (" << reader->skipped() << " of other buses skipped)";
    io.out << '\n';
    return exit_ok;
}

} // namespace

const Command& convert_command() {
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const Command command{"convert",
                                 "convert a capture between pcapng, CSV, ASC and JSON lines",
                                 help_text(convert_usage, {convert_options}, convert_end),
                                 run_convert,
                                 {{"", convert_options}}};
    return command;
}

} // namespace tarvek::cli
