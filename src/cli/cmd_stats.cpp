#include <optional>
#include <ostream>

#include "cli/args.h"
#include "cli/capture_signals.h"
#include "cli/commands.h"
#include "cli/ldf_fields.h"
#include "cli/stats_json.h"
#include "monitor/bus_statistics.h"
#include "monitor/port_statistics.h"

namespace tarvek::cli {

namespace {

constexpr Option stats_options[] = {
    text_option("--ldf", "FILE.ldf",
                "name the frames and decode their signals by the description file"),
    flag_option("--signals",
                "after the totals, one line per signal of the file (needs --ldf):\n"
                "  {\"signal\",\"frame\",\"count\",\"min\",\"max\",\"changes\",\"last\"}\n"
                "counting the frames that arrived whole; min and max are physical values\n"
                "where the signal had them, else raw (null for a byte array or a signal\n"
                "not seen); last is the last value's text, null when not seen"),
    baud_option("the bus rate for the load (default: the file's speed, else 19200)"),
    port_option("the figures of port N alone"),
};

constexpr std::string_view stats_usage =
    R"(usage: tarvek-cli stats [--ldf FILE.ldf] [--signals] [--baud N] [--port N] CAPTURE

Reads a capture (pcapng or pcap of LINKTYPE_LIN, Tarvek's CSV, the JSON lines of monitor,
ASC; found by its extension, else its first bytes) and prints the bus figures of each port
(bus) in the capture, one JSON object a line: first one line per identifier, in the order
first seen,

  {"port":1,"id":48,"frame":"Rain_Status","count":20,"states":{"ok":19,"Checksum":1},
   "period_ms":{"last":50.000,"min":49.990,"mean":50.001,"max":50.012,"jitter":0.004},
   "first_s":0.030522,"last_s":0.980540}

then the port's totals,

  {"port":1,"total":80,"duration_s":0.980540,"bus_load_pct":31.27,"errors":1}

and the same for the next port.

frame is the description file's name for the identifier (null without --ldf, or when the
file has none). states counts the records by state ("ok" for a frame without fault); the
period is the time between two records of the identifier (jitter: the standard deviation
of those times), null before a second record; times are seconds from the first record.
errors counts the records in a fault state; bus_load_pct is the share of the time the
frames took on the wire at the bus rate (null when it cannot be told). Wake-up signals and
bus sleeps are no frames and are left out.)";

constexpr std::string_view stats_end =
    R"(Exit 0 when read to the end, 1 when the capture breaks off (the figures of what came
before it are printed, the fault is told), 2 when a file cannot be read or the arguments
are wrong.

examples:
  tarvek-cli stats --ldf examples/demo.ldf trace.pcapng
  tarvek-cli stats --ldf car.ldf --signals monitor.jsonl | jq 'select(.signal) | {signal, max}')";

int run_stats(std::vector<std::string> raw, Io io) {
    const ParsedOptions args = parse_options(stats_options, std::move(raw));
    const std::optional<std::string> ldf_path = args.text("--ldf");
    const bool with_signals = args.flag("--signals");
    const std::optional<std::uint32_t> baud = args.baud();
    const std::optional<std::uint8_t> only_port = args.port();
    const std::vector<std::string>& rest = args.positional();
    if (rest.size() != 1) throw UsageError{"one CAPTURE"};
    if (with_signals && !ldf_path) throw UsageError{"--signals needs --ldf FILE.ldf"};

    std::unique_ptr<LdfFields> ldf;
    if (ldf_path && !(ldf = LdfFields::open(*ldf_path, io.err))) return exit_cannot_run;
    const RuntimeTables no_tables;
    const RuntimeTables& tables = ldf ? ldf->tables() : no_tables;
    PortStatistics stats(tables);
    // The figures leave out what is no frame: bus sleeps and wake-up signals.
    const int code = for_each_capture_entry(
        rest[0],
        [&](const TraceEntry& entry, double seconds) {
            if (!only_port || entry.record.port == *only_port) stats.add(entry, seconds);
        },
        io.err, "stats");
    if (code == exit_cannot_run) return code;
    const double rate = baud ? static_cast<double>(*baud) : ldf ? tables.baud_rate() : 19200.0;
    const auto print = [&](const BusStatistics& figures, std::optional<int> port) {
        for (const std::string& line : identifier_lines(figures, rate, port))
            io.out << line << '\n';
        if (with_signals)
            for (const std::string& line : signal_lines(figures, port))
                io.out << line << '\n';
    };
    // A capture without records has zero totals, of no bus unless --port named one.
    if (stats.ports().empty()) print(BusStatistics(tables), only_port);
    for (const std::uint8_t port : stats.ports())
        print(*stats.port(port), port);
    return code;
}

} // namespace

const Command& stats_command() {
    static const Command command{"stats",
                                 "per-identifier and per-signal figures of a capture",
                                 help_text(stats_usage, {stats_options}, stats_end),
                                 run_stats,
                                 {{"", stats_options}}};
    return command;
}

} // namespace tarvek::cli
