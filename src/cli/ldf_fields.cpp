#include "cli/ldf_fields.h"

#include <cmath>
#include <ostream>

#include "cli/capture_signals.h"
#include "cli/record_json.h"
#include "diag/frame_text.h"
#include "ldf/ldf.h"

namespace tarvek::cli {

namespace {
std::string number_or_null(bool has, double value) {
    return has && std::isfinite(value) ? format_value_number(value) : "null";
}

std::string diagnostic_json(const DiagnosticFields& d) {
    const auto number = [](int v) { return v < 0 ? std::string("null") : std::to_string(v); };
    std::string out = "{\"nad\":" + std::to_string(d.nad);
    out += ",\"pci\":" + std::to_string(d.pci);
    out += ",\"pci_type\":" + json_string(pci_type_text(d.type));
    out += ",\"length\":" + number(d.length);
    out += ",\"sequence\":" + number(d.sequence);
    out += ",\"sid\":" + number(d.sid);
    out += ",\"data\":" + json_string(hex_bytes(std::span(d.data, d.data_count)));
    out += ",\"sleep\":";
    out += d.sleep ? "true" : "false";
    // The service and response in words, as the diagnostics layer names them.
    out += ",\"text\":" + json_string(diag::describe_diag_frame(d));
    return out + "}";
}
} // namespace

std::string value_json(const SignalReading& r) {
    std::string out = "{\"raw\":";
    if (r.is_array) {
        out += '[';
        for (unsigned i = 0; i < r.byte_count(); ++i)
            out += (i ? "," : "") + std::to_string(r.byte(i));
        out += ']';
    } else {
        out += std::to_string(r.raw);
    }
    out += ",\"value\":" + number_or_null(r.has_value, r.value);
    out += ",\"unit\":" + json_string(r.unit ? *r.unit : std::string());
    out += ",\"logical\":" + (r.logical ? json_string(*r.logical) : std::string("null"));
    out += ",\"kind\":" + json_string(kind_text(r.kind));
    return out + "}";
}

void print_reader_errors(const std::string& path, const ldf::LDF& file, std::ostream& err) {
    for (const auto& e : file.errors) {
        if (e->is_hint()) continue;
        err << path << ':';
        if (e->line != 0) err << e->line << ':';
        err << " error: " << e->message() << '\n';
    }
}

std::unique_ptr<LdfFields> LdfFields::open(const std::string& path, std::ostream& err) {
    const std::unique_ptr<LoadedLdf> loaded = load_ldf_for_decoding(path, err);
    if (!loaded) return nullptr;
    const ldf::LDF& file = *loaded->file;
    print_reader_errors(path, file, err);
    if (file.frames.empty() && file.event_frames.empty()) {
        // Most likely not a description file at all (a bus file, a capture).
        err << "tarvek-cli: " << path << ": no frame to decode\n";
        return nullptr;
    }
    // A monitor reads what it can: schedules that would refuse a run do not matter here.
    return std::make_unique<LdfFields>(std::move(loaded->tables));
}

LdfFields::LdfFields(RuntimeTables tables) : tables_(std::move(tables)), decoder_(tables_) {}

void LdfFields::add_to(std::string& line, const LinFrameRecord& record) {
    decoder_.decode(record, decoded_);
    const DecodedFrame& d = decoded_;
    const auto frame_name = [&](int frame) {
        return frame < 0 ? std::string("null")
                         : json_string(tables_.frames[static_cast<std::size_t>(frame)].name);
    };
    std::string out = ",\"id\":" + (d.id < 0 ? std::string("null") : std::to_string(d.id));
    out += ",\"frame\":" + frame_name(d.frame);
    if (d.frame >= 0 && !tables_.frames[static_cast<std::size_t>(d.frame)].carried.empty())
        out += ",\"carried\":" + frame_name(d.carried);
    std::string signals, values, missing;
    for (const DecodedSignal& s : d.signals) {
        const std::string name =
            json_string(tables_.signals[static_cast<std::size_t>(s.signal)].name);
        if (s.missing) {
            missing += (missing.empty() ? "" : ",") + name;
            continue;
        }
        signals += (signals.empty() ? "" : ",") + name + ":" + json_string(display_text(s.reading));
        values += (values.empty() ? "" : ",") + name + ":" + value_json(s.reading);
    }
    out += ",\"signals\":{" + signals + "},\"values\":{" + values + "}";
    if (!missing.empty()) out += ",\"missing\":[" + missing + "]";
    if (d.diagnostic) out += ",\"diagnostic\":" + diagnostic_json(d.diag);
    line.insert(line.size() - 1, out);
}

} // namespace tarvek::cli
