#include <cstdio>
#include <ostream>

#include "capture/capture_reader.h"
#include "capture/csv_writer.h"
#include "capture/whole_file.h"
#include "cli/args.h"
#include "cli/capture_signals.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/record_json.h"
#include "cluster/frame_decoder.h"
#include "monitor/monitor_decoding.h"

namespace tarvek::cli {

namespace {

std::string number_text(double v) {
    return format_value_number(v);
}

// One sample of one signal in long form: time_s,id,frame,signal,raw,value,unit,text.
struct Sample {
    double time_s;
    int id;
    const std::string* frame;
    const std::string* signal;
    const SignalReading* reading;
};

// The raw column holds numbers only, so that a typed reader keeps it numeric: a byte array
// leaves it empty and shows its bytes as text.
std::string raw_number(const SignalReading& r, const char* none) {
    return r.is_array ? std::string(none) : std::to_string(r.raw);
}

std::string csv_row(const Sample& s) {
    char time[32];
    std::snprintf(time, sizeof time, "%.6f", s.time_s);
    const SignalReading& r = *s.reading;
    std::string row = time;
    row += ',' + std::to_string(s.id) + ',' + csv_field(*s.frame) + ',' + csv_field(*s.signal);
    row += ',' + raw_number(r, "");
    row += ',' + (r.has_value ? number_text(r.value) : std::string());
    row += ',' + csv_field(r.unit ? *r.unit : std::string());
    row += ',' + csv_field(reading_text(r));
    return row;
}

std::string json_row(const Sample& s) {
    char time[32];
    std::snprintf(time, sizeof time, "%.6f", s.time_s);
    const SignalReading& r = *s.reading;
    std::string row = "{\"time_s\":";
    row += time;
    row += ",\"id\":" + std::to_string(s.id) + ",\"frame\":" + json_string(*s.frame);
    row += ",\"signal\":" + json_string(*s.signal) + ",\"raw\":" + raw_number(r, "null");
    row += ",\"bytes\":" + (r.is_array ? json_string(raw_text(r)) : std::string("null"));
    row += ",\"value\":" + (r.has_value ? number_text(r.value) : std::string("null"));
    row += ",\"unit\":" + json_string(r.unit ? *r.unit : std::string());
    row += ",\"text\":" + json_string(reading_text(r)) + "}";
    return row;
}

} // namespace

int run_export(std::vector<std::string> raw, Io io) {
    Args args(std::move(raw));
    const std::optional<std::string> ldf_path = args.option("--ldf");
    const std::optional<std::string> out_path = args.option("-o");
    const bool signals = args.flag("--signals");
    std::optional<std::uint8_t> port;
    if (auto v = args.option("--port"))
        port = static_cast<std::uint8_t>(parse_c_number_in(*v, "--port", 1, 255));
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
    const auto put = [&](const std::string& line) { out.write(line.data(), line.size()); };
    if (!json) put("time_s,id,frame,signal,raw,value,unit,text\n");

    const FrameDecoder decoder(loaded->tables);
    DecodedFrame decoded;
    // The description file is of one cluster: one bus of the capture is decoded by it.
    PortChoice bus(port);
    const int read = for_each_capture_record(
        rest[0],
        [&](const LinFrameRecord& record, double t) {
            if (!bus.takes(record.port) || !carries_values(record)) return;
            decoder.decode(record, decoded);
            const int layout = decoded.layout();
            if (layout < 0) return;
            const RtFrame& frame = loaded->tables.frames[static_cast<std::size_t>(layout)];
            for (const DecodedSignal& d : decoded.signals) {
                if (d.missing) continue;
                const RtSignal& s = loaded->tables.signals[static_cast<std::size_t>(d.signal)];
                const Sample sample{t, decoded.id, &frame.name, &s.name, &d.reading};
                put((json ? json_row(sample) : csv_row(sample)) + '\n');
            }
        },
        io.err, "export");
    // A capture that could not be opened gives no file; one that broke off keeps its rows.
    if (read == exit_cannot_run) return read;
    bus.tell("export", io.err);
    if (!out.commit(error)) {
        io.err << "tarvek-cli export: " << error << '\n';
        return exit_cannot_run;
    }
    return read;
}

} // namespace tarvek::cli
