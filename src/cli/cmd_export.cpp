/*
 * Flattens a capture into rows, one for each signal sample, as CSV or JSON lines. run_export
 * checks the arguments, loads the description file and opens the output, then
 * for_each_capture_record hands its callback one record at a time. Records of the chosen bus that
 * carry values are decoded into one reused DecodedFrame, and SampleRows appends their rows to a
 * block that is written out when it has grown large. The final commit is skipped when the capture
 * could not be opened.
 */
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <span>

#include "capture/capture_reader.h"
#include "capture/csv_writer.h"
#include "capture/whole_file.h"
#include "cli/args.h"
#include "cli/capture_signals.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/record_json.h"
#include "cluster/frame_decoder.h"
#include "cluster/signal_value.h"
#include "lin/number_text.h"
#include "monitor/monitor_decoding.h"

namespace tarvek::cli {

namespace {

// Appends the rows of a frame's samples in long form (time_s,id,frame,signal,raw,value,unit,
// text) to one buffer. The raw column holds numbers only, so that a typed reader keeps it
// numeric: a byte array leaves it empty and shows its bytes as text. What repeats from frame
// to frame (the time of all its samples, the names of each signal) is written once.
class SampleRows {
  public:
    // Keeps a reference to the tables, which must outlive this object. names_ gets one entry for
    // each frame up front, so names() can index it by layout without a check.
    SampleRows(bool json, const RuntimeTables& tables)
        : json_(json), tables_(tables), names_(tables.frames.size()) {}

    // Needs a layout of 0 or more: a negative one would become a huge index in names(). run_export
    // drops such frames before the call.
    void append_frame(std::string& out, double seconds, const DecodedFrame& decoded) {
        const auto layout = static_cast<std::size_t>(decoded.layout());
        time_.clear();
        if (json_) time_ = "{\"time_s\":";
        append_fixed(time_, seconds, 6);
        for (std::size_t i = 0; i < decoded.signals.size(); ++i) {
            const DecodedSignal& d = decoded.signals[i];
            // A missing signal gives no row, but `i` still counts it, so the signals after it keep
            // their places in the name cache.
            if (d.missing) continue;
            // A CSV row is joined from three parts: "0.010000", then
            // ",32,DoorLeft_Status,WindowPosLeft,", then "80,40,%,40". The middle part brings the
            // separators on both of its sides.
            out += time_;
            out += names(layout, i, decoded.id, d.signal);
            if (json_)
                append_json(out, d.reading);
            else
                append_csv(out, d.reading);
            out.push_back('\n');
        }
    }

  private:
    // The id, frame and signal columns with the separators around them, made once for each
    // place in each frame.
    struct Names {
        // -1 marks an entry not yet filled: a real signal is an index into the tables, so it never
        // matches and the first use builds the text.
        int id = -1;
        int signal = -1;
        std::string text;
    };

    const std::string& names(std::size_t layout, std::size_t place, int id, int signal) {
        std::vector<Names>& places = names_[layout];
        // Growing the vector can move its entries, so the reference is taken after it. The
        // returned text is likewise good only until a later call, and append_frame copies it at
        // once.
        if (places.size() <= place) places.resize(place + 1);
        Names& n = places[place];
        // If the same place comes with another id or signal, the entry is built anew and replaces
        // the old text.
        if (n.id == id && n.signal == signal) return n.text;
        n.id = id;
        n.signal = signal;
        n.text.clear();
        const std::string& frame = tables_.frames[layout].name;
        const std::string& name = tables_.signals[static_cast<std::size_t>(signal)].name;
        if (json_) {
            n.text += ",\"id\":";
            append_signed(n.text, id);
            n.text += ",\"frame\":";
            append_json_string(n.text, frame);
            n.text += ",\"signal\":";
            append_json_string(n.text, name);
            n.text += ",\"raw\":";
        } else {
            n.text.push_back(',');
            append_signed(n.text, id);
            n.text.push_back(',');
            append_csv_field(n.text, frame);
            n.text.push_back(',');
            append_csv_field(n.text, name);
            n.text.push_back(',');
        }
        return n.text;
    }

    // The commas are written whether or not a column has content, which keeps the column count
    // fixed. A byte array c4 09 without value or unit gives ",,,c4 09".
    void append_csv(std::string& out, const SignalReading& r) {
        if (!r.is_array) append_unsigned(out, r.raw);
        out.push_back(',');
        if (r.has_value) append_value_number(out, r.value);
        out.push_back(',');
        if (r.unit) append_csv_field(out, *r.unit);
        out.push_back(',');
        append_csv_field(out, text_of(r));
    }

    // Continues after the "raw": key that names() ends with, and closes the object that time_
    // opened. Each key is written for every signal; an absent value is null, while an absent unit
    // is an empty string. Raw 80 starts the part as 80,"bytes":null,"value":.
    void append_json(std::string& out, const SignalReading& r) {
        if (r.is_array) {
            // Hex pairs need no escape.
            out += "null,\"bytes\":\"";
            append_array_bytes(out, r);
            out += "\",\"value\":";
        } else {
            append_unsigned(out, r.raw);
            out += ",\"bytes\":null,\"value\":";
        }
        if (r.has_value)
            append_value_number(out, r.value);
        else
            out += "null";
        out += ",\"unit\":";
        append_json_string(out, r.unit ? std::string_view(*r.unit) : std::string_view());
        out += ",\"text\":";
        append_json_string(out, text_of(r));
        out.push_back('}');
    }

    // The value column's text, made in a buffer reused for every sample.
    std::string_view text_of(const SignalReading& r) {
        // The returned view points into text_ and is overwritten by the next call, so callers must
        // use it up at once.
        text_.clear();
        append_reading_text(text_, r);
        return text_;
    }

    static void append_array_bytes(std::string& out, const SignalReading& r) {
        std::uint8_t bytes[8];
        // The cap keeps the loop inside the eight-byte buffer, whatever byte_count() gives.
        const unsigned count = std::min(r.byte_count(), 8u);
        for (unsigned i = 0; i < count; ++i)
            bytes[i] = r.byte(i);
        append_hex_list(out, std::span(bytes, count));
    }

    bool json_;
    const RuntimeTables& tables_;
    std::vector<std::vector<Names>> names_; // by frame, then by place of the signal
    std::string time_;
    std::string text_;
};

// Rows are handed to the file in blocks of about this size.
constexpr std::size_t write_block = 1 << 20;

constexpr Option export_options[] = {
    text_option("--ldf", "FILE", "the description file that decodes the frames (needed)"),
    flag_option("--signals", "one row per signal sample (needed)"),
    port_option("of a capture of several buses, export port N (default: the port of\n"
                "the first record)"),
    text_option("-o", "OUT", "the file: OUT.csv, or OUT.jsonl (.json, .ndjson) for JSON lines"),
};

constexpr std::string_view export_usage =
    R"(usage: tarvek-cli export --ldf FILE CAPTURE --signals [--port N] -o OUT.csv|OUT.jsonl

Writes every signal sample of a capture in long form, one row per signal of every frame
received whole, the form data tools (pandas, DuckDB, Spark) read directly:

  time_s,id,frame,signal,raw,value,unit,text
  0.010000,32,DoorLeft_Status,WindowPosLeft,80,40,%,40

raw is the raw value, a number (empty for a byte array, whose bytes show in hex as text);
value the physical value (empty when the signal has none); text what the log shows. With
OUT.jsonl each row is a JSON object of the same fields (raw and value as numbers or null)
and "bytes", a byte array's bytes in hex ("c4 09"), null for any other signal.

The description file is of one bus: of a capture of several, the records of port N
(--port N; default: the port of the first record) are exported, the others left out.)";

constexpr std::string_view export_end =
    R"(Exit 0 when written, 1 when the capture broke off (the rows before it are written), 2 when a
file cannot be read or written.

example:
  tarvek-cli export --ldf examples/demo.ldf trace.pcapng --signals -o samples.csv)";

int run_export(std::vector<std::string> raw, Io io) {
    const ParsedOptions args = parse_options(export_options, std::move(raw));
    const std::optional<std::string> ldf_path = args.text("--ldf");
    const std::optional<std::string> out_path = args.text("-o");
    const bool signals = args.flag("--signals");
    const std::optional<std::uint8_t> port = args.port();
    const std::vector<std::string>& rest = args.positional();
    if (rest.size() != 1) throw UsageError{"one CAPTURE"};
    if (!signals) throw UsageError{"--signals (one row per signal sample)"};
    if (!ldf_path) throw UsageError{"--signals needs --ldf FILE"};
    if (!out_path) throw UsageError{"-o OUT.csv or -o OUT.jsonl"};
    // The same names as the captures' formats: .csv, or .jsonl/.json/.ndjson.
    const CaptureFormat format = format_from_path(*out_path);
    const bool json = format == CaptureFormat::json_lines;
    if (!json && format != CaptureFormat::csv) throw UsageError{"-o OUT.csv or -o OUT.jsonl"};
    refuse_outputs_over_inputs({*out_path}, {rest[0], *ldf_path});

    const auto loaded = load_ldf_for_decoding(*ldf_path, io.err);
    if (!loaded) return exit_cannot_run;
    WholeFile out;
    std::string error;
    if (!out.open(*out_path, error)) {
        io.err << "tarvek-cli export: " << error << '\n';
        return exit_cannot_run;
    }
    // The size is checked only after a whole frame has been appended, so the block can pass
    // write_block; the extra 4096 bytes leave room for that without a new allocation in the usual
    // case.
    std::string block;
    block.reserve(write_block + 4096);
    // The header waits in the block, so a capture without a single matching sample still gives a
    // CSV file with its column names.
    if (!json) block = "time_s,id,frame,signal,raw,value,unit,text\n";
    SampleRows rows(json, loaded->tables);

    const FrameDecoder decoder(loaded->tables);
    DecodedFrame decoded;
    // The description file is of one cluster: one bus of the capture is decoded by it.
    PortChoice bus(port);
    const int read = for_each_capture_record(
        rest[0],
        [&](const LinFrameRecord& record, double t) {
            // takes() comes first so that it sees every record, even one without values. The
            // default port is that of the first record, and with the tests swapped a record
            // without values would be passed over in that choice.
            if (!bus.takes(record.port) || !carries_values(record)) return;
            decoder.decode(record, decoded);
            // A negative layout means that there is no frame description to take names from.
            if (decoded.layout() < 0) return;
            rows.append_frame(block, t, decoded);
            if (block.size() >= write_block) {
                out.write(block.data(), block.size());
                block.clear();
            }
        },
        io.err, "export");
    out.write(block.data(), block.size());
    // A capture that could not be opened gives no file; one that broke off keeps its rows.
    if (read == exit_cannot_run) return read;
    bus.tell("export", io.err);
    if (!out.commit(error)) {
        io.err << "tarvek-cli export: " << error << '\n';
        return exit_cannot_run;
    }
    // Returns the reader's result rather than exit_ok: a capture that broke off still exits with 1
    // although its rows were committed.
    return read;
}

} // namespace

const Command& export_command() {
    // The help text is put together once, on the first call.
    static const Command command{"export",
                                 "every signal sample of a capture as CSV or JSON lines",
                                 help_text(export_usage, {export_options}, export_end),
                                 run_export,
                                 {{"", export_options}}};
    return command;
}

} // namespace tarvek::cli
