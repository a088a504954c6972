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

// Times are seconds from the capture's start.
constexpr double latest_s = 1e9;

constexpr Option plot_options[] = {
    text_option("--ldf", "FILE", "the description file that names the signals"),
    repeated_option("--signal", "NAME", "a signal of the file (repeatable)"),
    repeated_option("--byte", "ID:N",
                    "data byte N (0..7) of identifier ID (0..63), with or without a file;\n"
                    "repeatable"),
    flag_option("--bus", "the bus figures: bus load in %, frames/s and errors/s, per second"),
    decimal_option("--from", "S", 0, latest_s,
                   "the start of the time shown, in seconds (default: the capture's start)"),
    decimal_option("--to", "S", 0, latest_s, "the end of the time shown (default: its end)"),
    decimal_option("--cursor", "S", 0, latest_s,
                   "a cursor at S seconds; its value of each signal is also printed"),
    number_option("--width", "W", 200, 8000, "picture width (default 1200)"),
    number_option("--height", "H", 120, 8000, "picture height (default: by the lanes)"),
    port_option("of a capture of several buses, draw port N (default: the port of the\n"
                "first record); the other ports' records are left out"),
    text_option("-o", "OUT", "the picture: OUT.png, or OUT.svg for a vector drawing"),
};

constexpr std::string_view plot_usage =
    R"(usage: tarvek-cli plot [--ldf FILE] CAPTURE [--signal NAME]... [--byte ID:N]... [--bus]
                       [--from S] [--to S] [--cursor S] [--width W] [--height H] [--port N]
                       -o OUT.png|.svg

Draws signals of a capture over time, the same chart as the window's plot, without a window:
for reports and CI. Each signal gets a lane of its own with its value axis: physical values
with their unit, logical signals as steps with their texts. CAPTURE is a pcapng or pcap
(LINKTYPE_LIN), Tarvek's CSV, the JSON lines of monitor or decode, or an ASC log; time
runs in seconds from its first record. OUT.png is a picture, OUT.svg a vector drawing.)";

constexpr std::string_view plot_end =
    R"(Exit 0 when written, 1 when the capture broke off (what came before it is drawn), 2 when a
file cannot be read or written or a name is unknown.

examples:
  tarvek-cli plot --ldf examples/demo.ldf trace.pcapng --signal DoorLeftCounter \
      --signal DoorLockLeft -o door.png
  tarvek-cli plot trace.pcapng --bus -o load.svg)";

int run_plot(std::vector<std::string> raw, Io io) {
    const ParsedOptions args = parse_options(plot_options, std::move(raw));
    const std::optional<std::string> ldf_path = args.text("--ldf");
    const std::optional<std::string> out_path = args.text("-o");
    const std::vector<std::string>& signals = args.values("--signal");
    std::vector<std::pair<int, int>> bytes;
    for (const std::string& v : args.values("--byte"))
        bytes.push_back(parse_byte(v));
    const bool bus = args.flag("--bus");
    const int width = static_cast<int>(args.number("--width").value_or(1200));
    int height = static_cast<int>(args.number("--height").value_or(0));
    const std::optional<double> from = args.decimal("--from");
    const std::optional<double> to = args.decimal("--to");
    const std::optional<double> cursor = args.decimal("--cursor");
    const std::optional<std::uint8_t> port = args.port();
    const std::vector<std::string>& rest = args.positional();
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

} // namespace

const Command& plot_command() {
    static const Command command{"plot",
                                 "draw signals of a capture over time into a PNG or SVG",
                                 help_text(plot_usage, {plot_options}, plot_end),
                                 run_plot,
                                 {{"", plot_options}}};
    return command;
}

} // namespace tarvek::cli
