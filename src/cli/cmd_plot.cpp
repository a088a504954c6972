#include <cstdio>
#include <ostream>

#include "capture/whole_file.h"
#include "cli/args.h"
#include "cli/capture_signals.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/terminal_text.h"
#include "plot/chart.h"
#include "plot/raster_canvas.h"
#include "plot/series_collector.h"
#include "plot/svg_canvas.h"

namespace tarvek::cli {

namespace {

bool ends_with(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "ID:N": data byte N of identifier ID, as C reads numbers ("0x20:3").
std::pair<int, int> parse_byte(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) throw UsageError{"--byte takes ID:N, e.g. 0x20:3: " + text};
    return {static_cast<int>(parse_c_number_in(text.substr(0, colon), "--byte ID", 0, 63)),
            static_cast<int>(parse_c_number_in(text.substr(colon + 1), "--byte N", 0, 7))};
}

bool write_file(const std::string& path, const void* data, std::size_t size, std::ostream& err) {
    std::string error;
    if (write_whole_file(path, data, size, error)) return true;
    err << "tarvek-cli plot: " << error << '\n';
    return false;
}

} // namespace

int run_plot(std::vector<std::string> raw, Io io) {
    Args args(std::move(raw));
    const std::optional<std::string> ldf_path = args.option("--ldf");
    const std::optional<std::string> out_path = args.option("-o");
    const std::vector<std::string> signals = args.options("--signal");
    std::vector<std::pair<int, int>> bytes;
    for (const std::string& v : args.options("--byte"))
        bytes.push_back(parse_byte(v));
    const bool bus = args.flag("--bus");
    int width = 1200, height = 0;
    if (auto v = args.option("--width"))
        width = static_cast<int>(parse_c_number_in(*v, "--width", 200, 8000));
    if (auto v = args.option("--height"))
        height = static_cast<int>(parse_c_number_in(*v, "--height", 120, 8000));
    std::optional<double> from, to, cursor;
    auto seconds = [](const std::string& text, const char* what) {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0' || !(v >= 0) || v > 1e9)
            throw UsageError{std::string(what) +
                             " takes seconds from the capture's start: " + text};
        return v;
    };
    if (auto v = args.option("--from")) from = seconds(*v, "--from");
    if (auto v = args.option("--to")) to = seconds(*v, "--to");
    if (auto v = args.option("--cursor")) cursor = seconds(*v, "--cursor");
    std::optional<std::uint8_t> port;
    if (auto v = args.option("--port"))
        port = static_cast<std::uint8_t>(parse_c_number_in(*v, "--port", 1, 255));
    const std::vector<std::string> rest = args.positional();
    if (rest.size() != 1) throw UsageError{"one CAPTURE"};
    if (!out_path || !(ends_with(*out_path, ".png") || ends_with(*out_path, ".svg")))
        throw UsageError{"-o OUT.png or -o OUT.svg"};
    if (signals.empty() && bytes.empty() && !bus)
        throw UsageError{"name what to plot: --signal NAME, --byte ID:N or --bus"};
    if (!signals.empty() && !ldf_path) throw UsageError{"--signal needs --ldf FILE"};
    refuse_outputs_over_inputs({*out_path}, {rest[0], ldf_path.value_or("")});

    std::unique_ptr<LoadedLdf> loaded;
    if (ldf_path) {
        loaded = load_ldf_for_decoding(*ldf_path, io.err);
        if (!loaded) return exit_cannot_run;
    }
    plot::SeriesCollector collect(loaded ? &loaded->tables : nullptr,
                                  loaded ? loaded->tables.baud_rate() : 19200.0);
    for (const std::string& s : signals) {
        std::string error;
        if (!collect.add_signal(s, error)) {
            io.err << "tarvek-cli plot: " << error << '\n';
            return exit_cannot_run;
        }
    }
    for (const auto& [id, byte] : bytes) {
        std::string error;
        collect.add_byte(id, byte, error);
    }
    if (bus) collect.add_bus_figures();

    double last = 0;
    // A series, the bus figures above all, is of one bus.
    PortChoice one_bus(port);
    const int read = for_each_capture_record(
        rest[0],
        [&](const LinFrameRecord& r, double t) {
            if (!one_bus.takes(r.port)) return;
            collect.take(r, t);
            last = t;
        },
        io.err, "plot");
    if (read == exit_cannot_run) return read;
    one_bus.tell("plot", io.err);
    collect.finish();

    std::vector<const plot::Series*> shown;
    for (const plot::Series& s : collect.series())
        shown.push_back(&s);
    plot::ChartView view;
    view.t0 = from.value_or(0.0);
    view.t1 = to.value_or(std::max(last, view.t0 + 1e-3));
    if (!(view.t1 > view.t0)) throw UsageError{"--to must lie after --from"};
    if (cursor) {
        view.cursor = true;
        view.cursor_t = *cursor;
    }
    if (height == 0) height = std::max(240, 180 * static_cast<int>(shown.size()) + 60);

    plot::Chart chart;
    bool written = false;
    if (ends_with(*out_path, ".svg")) {
        plot::SvgCanvas canvas(width, height);
        chart.draw(canvas, shown, view, width, height);
        const std::string doc = canvas.document();
        written = write_file(*out_path, doc.data(), doc.size(), io.err);
    } else {
        plot::RasterCanvas canvas(width, height);
        chart.draw(canvas, shown, view, width, height);
        const std::vector<std::uint8_t> png = plot::encode_png(canvas);
        if (png.empty()) io.err << "tarvek-cli plot: the picture could not be encoded\n";
        written = !png.empty() && write_file(*out_path, png.data(), png.size(), io.err);
    }
    if (!written) return exit_cannot_run;
    // With a cursor, what it shows: one line a series, for scripts that check a value.
    if (cursor) {
        const std::vector<std::string> texts = chart.readouts(shown, view);
        for (std::size_t i = 0; i < shown.size(); ++i)
            io.out << printable(shown[i]->name) << ": " << printable(texts[i]) << '\n';
    }
    return read;
}

} // namespace tarvek::cli
