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

// One sample of one signal in long form: time_s,id,frame,signal,raw,value,unit,text.
struct Sample {
    double time_s;
    int id;
    const std::string* frame;
    const std::string* signal;
    const SignalReading* reading;
};

// Appends the rows of the samples to one buffer. The raw column holds numbers only, so that
// a typed reader keeps it numeric: a byte array leaves it empty and shows its bytes as text.
class SampleRows {
  public:
    explicit SampleRows(bool json) : json_(json) {}

    void append(std::string& out, const Sample& s) {
        if (json_)
            append_json(out, s);
        else
            append_csv(out, s);
        out.push_back('\n');
    }

  private:
    void append_csv(std::string& out, const Sample& s) {
        const SignalReading& r = *s.reading;
        append_fixed(out, s.time_s, 6);
        out.push_back(',');
        append_signed(out, s.id);
        out.push_back(',');
        append_csv_field(out, *s.frame);
        out.push_back(',');
        append_csv_field(out, *s.signal);
        out.push_back(',');
        if (!r.is_array) append_unsigned(out, r.raw);
        out.push_back(',');
        if (r.has_value) append_value_number(out, r.value);
        out.push_back(',');
        if (r.unit) append_csv_field(out, *r.unit);
        out.push_back(',');
        append_csv_field(out, text_of(r));
    }

    void append_json(std::string& out, const Sample& s) {
        const SignalReading& r = *s.reading;
        out += "{\"time_s\":";
        append_fixed(out, s.time_s, 6);
        out += ",\"id\":";
        append_signed(out, s.id);
        out += ",\"frame\":";
        append_json_string(out, *s.frame);
        out += ",\"signal\":";
        append_json_string(out, *s.signal);
        out += ",\"raw\":";
        if (r.is_array)
            out += "null";
        else
            append_unsigned(out, r.raw);
        out += ",\"bytes\":";
        if (r.is_array) {
            // Hex pairs need no escape.
            out.push_back('"');
            append_array_bytes(out, r);
            out.push_back('"');
        } else {
            out += "null";
        }
        out += ",\"value\":";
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
        text_.clear();
        append_reading_text(text_, r);
        return text_;
    }

    static void append_array_bytes(std::string& out, const SignalReading& r) {
        std::uint8_t bytes[8];
        const unsigned count = std::min(r.byte_count(), 8u);
        for (unsigned i = 0; i < count; ++i)
            bytes[i] = r.byte(i);
        append_hex_list(out, std::span(bytes, count));
    }

    bool json_;
    std::string text_;
};

// Rows are handed to the file in blocks of about this size.
constexpr std::size_t write_block = 1 << 16;

} // namespace

int run_export(std::vector<std::string> raw, Io io) {
    Args args(std::move(raw));
    const std::optional<std::string> ldf_path = args.option("--ldf");
    const std::optional<std::string> out_path = args.option("-o");
    const bool signals = args.flag("--signals");
    const std::vector<std::string> rest = args.positional();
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
    std::string block;
    block.reserve(write_block + 4096);
    if (!json) block = "time_s,id,frame,signal,raw,value,unit,text\n";
    SampleRows rows(json);

    const FrameDecoder decoder(loaded->tables);
    DecodedFrame decoded;
    const int read = for_each_capture_record(
        rest[0],
        [&](const LinFrameRecord& record, double t) {
            if (!carries_values(record)) return;
            decoder.decode(record, decoded);
            const int layout = decoded.layout();
            if (layout < 0) return;
            const RtFrame& frame = loaded->tables.frames[static_cast<std::size_t>(layout)];
            for (const DecodedSignal& d : decoded.signals) {
                if (d.missing) continue;
                const RtSignal& s = loaded->tables.signals[static_cast<std::size_t>(d.signal)];
                const Sample sample{t, decoded.id, &frame.name, &s.name, &d.reading};
                rows.append(block, sample);
            }
            if (block.size() >= write_block) {
                out.write(block.data(), block.size());
                block.clear();
            }
        },
        io.err, "export");
    out.write(block.data(), block.size());
    // A capture that could not be opened gives no file; one that broke off keeps its rows.
    if (read == exit_cannot_run) return read;
    if (!out.commit(error)) {
        io.err << "tarvek-cli export: " << error << '\n';
        return exit_cannot_run;
    }
    return read;
}

} // namespace tarvek::cli
