/*
 * Checks LIN traffic from a capture file or a live device against a description file and prints
 * findings as JSON lines, then a summary. run_check() validates the options, loads the tables and
 * hands over to check_capture() or check_device(). Both feed entries through a HeldEntry, which
 * passes them one step late to the ConformanceCheck, whose callback prints through the
 * FindingPrinter. The tick rate must be set in the printer and the check before the first entry,
 * since stamps are microseconds in a capture and clock ticks on a device.
 */
#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <thread>

#include "capture/capture_reader.h"
#include "cli/args.h"
#include "cli/capture_signals.h"
#include "cli/commands.h"
#include "cli/device_args.h"
#include "cli/live_output.h"
#include "cli/record_json.h"
#include "cluster/runtime_tables.h"
#include "lin/lin_rules.h"
#include "monitor/conformance_check.h"

namespace tarvek::cli {

namespace {

// The same table goes to the option parser, the help text and the Command entry, so an option
// added here reaches all three. run_check() then fetches the values by these exact names.
constexpr Option check_options[] = {
    text_option("--ldf", "FILE.ldf", "the description file (needed)"),
    text_option("--schedule", "NAME", "the table that runs"),
    decimal_option("--tolerance-ms", "X", 0, 10'000,
                   "allowed beyond the jitter for delays and P2_min (default 0.5)"),
    decimal_option("--duration", "S", 0.001, 1e7, "a live bus: stop after S seconds"),
    port_option("of a capture of several buses, check port N (default: the port of\n"
                "the first record); the other ports' records are left out"),
};

constexpr std::string_view check_usage =
    R"(usage: tarvek-cli check --ldf FILE.ldf [--schedule NAME] [--tolerance-ms X]
                        [--duration S] [--port N] CAPTURE|DEVICE

Checks a capture (any format the capture readers know) or a live bus (a DEVICE, until
Ctrl-C or --duration) against its description file and prints one JSON line per finding,

  {"time":1.230020,"check":"slot_delay","id":32,"frame":"DoorLeft_Status",
   "text":"...","expected":10,"seen":12.5}

time being the record's time from the first record in seconds, then one summary line,

  {"schedule":"Normal","frames":4000,"findings":{"slot_order":0,...},"not_measurable":{}}

The checks:
  slot_order      a header out of the running table's order, or a slot missing
  slot_delay      start-to-start time of two headers off the table's delay by more than the
                  master's jitter plus the tolerance
  no_response     no answer to a frame that must be answered (event-triggered, sporadic and
                  diagnostic frames may stay silent)
  unknown_id      an identifier the file does not have, or one with wrong parity bits
  length          a response of another length than the file gives the frame
  checksum_model  the other checksum model than the publisher's protocol asks for
  checksum        a bad checksum
  frame_time      a frame longer than T_frame_max (1.4 x its nominal time)
  value           a signal value that its encoding does not cover
  p2_min          a slave response header sooner after a master request than P2_min
  schedule_switch the master switched to another table (told; not counted as a fault)
The running table is the one whose slot order the headers keep, unless --schedule names it.
A check finer than the stamps is not made: not_measurable names it with the reason.)";

constexpr std::string_view check_end =
    R"(Exit 0 without findings, 1 with findings, 2 when it cannot run (bad arguments, a file that
cannot be read, a device that will not open, a capture that breaks off).

examples:
  tarvek-cli check --ldf examples/demo.ldf trace.pcapng
  tarvek-cli check --ldf examples/demo.ldf --duration 5 'virtual:examples/demo.ldf?master')";

std::string number_json(double v) {
    char text[40];
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", v);
    else
        std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// A value that holds neither a number nor a string becomes null, so the keys "expected" and "seen"
// are present in each finding line.
std::string value_json(const FindingValue& v) {
    if (const double* d = std::get_if<double>(&v)) return number_json(*d);
    if (const std::string* s = std::get_if<std::string>(&v)) return json_string(*s);
    return "null";
}

// A negative id or frame means there is none and is printed as null. Otherwise the frame is an
// index into tables.frames, so the tables must be the ones the check was built with.
std::string finding_json(const Finding& f, const RuntimeTables& tables, double seconds) {
    char time[40];
    std::snprintf(time, sizeof time, "%.6f", seconds);
    std::string line = "{\"time\":";
    line += time;
    line += ",\"check\":" + json_string(check_kind_name(f.kind));
    line += ",\"id\":" + (f.id >= 0 ? std::to_string(f.id) : std::string("null"));
    line += ",\"frame\":" +
            (f.frame >= 0 ? json_string(tables.frames[static_cast<std::size_t>(f.frame)].name)
                          : std::string("null"));
    line += ",\"text\":" + json_string(f.text);
    line += ",\"expected\":" + value_json(f.expected);
    line += ",\"seen\":" + value_json(f.seen) + "}";
    return line;
}

std::string summary_json(const CheckSummary& s, const RuntimeTables& tables) {
    std::string line = "{\"schedule\":";
    line += s.schedule >= 0
                ? json_string(tables.schedules[static_cast<std::size_t>(s.schedule)].name)
                : std::string("null");
    line += ",\"frames\":" + std::to_string(s.frames) + ",\"findings\":{";
    // Kinds without findings are listed too, with 0, so a reader of the summary finds the same
    // keys after each run. The not_measurable object, by contrast, names only the checks that were
    // left out.
    for (std::size_t k = 0; k < check_kind_count; ++k) {
        if (k) line += ',';
        line += json_string(check_kind_name(static_cast<CheckKind>(k))) + ":" +
                std::to_string(s.counts[k]);
    }
    line += "},\"not_measurable\":{";
    for (std::size_t i = 0; i < s.not_measurable.size(); ++i) {
        if (i) line += ',';
        line += json_string(check_kind_name(s.not_measurable[i].first)) + ":" +
                json_string(s.not_measurable[i].second);
    }
    return line + "}}";
}

// stat() follows links, so a link to a capture counts as a file. A path that does not exist gives
// false as well, and run_check() then takes the argument for a device.
bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Prints each finding with its time from the first record.
struct FindingPrinter {
    const RuntimeTables& tables;
    std::ostream& out;
    // Overwritten by make_check() in run_check(), once it is known where the stamps come from.
    std::int64_t ticks_per_second;
    bool have_first = false;
    std::int64_t first = 0;

    // Only the first call sets the origin; later ones change nothing. It has to come before any
    // finding is printed, or times would count from stamp 0.
    void first_stamp(std::int64_t stamp) {
        if (!have_first) first = stamp;
        have_first = true;
    }
    // At 1,000,000 ticks per second, a finding stamped 3,230,020 after a first stamp of 2,000,000
    // is printed at 1.230020.
    void operator()(const Finding& f) const {
        const double seconds =
            static_cast<double>(f.time_stamp - first) / static_cast<double>(ticks_per_second);
        out << finding_json(f, tables, seconds) << '\n';
    }
};

// Each entry waits for the next: a recording or a listening time that stopped inside the last
// frame leaves it without its end, which no capture format marks.
struct HeldEntry {
    ConformanceCheck& check;
    FindingPrinter& printer;
    std::optional<TraceEntry> last;

    // Entries A, B, C are checked one step late: A when B arrives, B when C arrives, and C in
    // end(). The stamp is registered before that, because check.add() may report a finding at once
    // through the printer.
    void add(const TraceEntry& entry) {
        printer.first_stamp(entry.record.time_stamp);
        if (last) check.add(*last);
        last = entry;
    }
    void end() {
        if (!last) return;
        const FrameState state = last->record.state;
        // Only the very last entry can have been broken off by the end of listening. A missing
        // answer there may just mean that recording stopped too soon, so it is marked as cut
        // before it is checked; other states are passed on unchanged.
        if (state == FrameState::timeout || state == FrameState::no_answer) last->cut = true;
        check.add(*last);
        // Emptying it makes a second end() do nothing.
        last.reset();
    }
};

// One bus of a capture is checked: `port`, else the port of the first record.
int check_capture(const std::string& path, std::optional<std::uint8_t> port,
                  ConformanceCheck& check, FindingPrinter& printer, std::ostream& err) {
    std::string error;
    auto reader = open_capture(path, CaptureFormat::unknown, error);
    if (!reader) {
        err << "tarvek-cli check: " << error << '\n';
        return exit_cannot_run;
    }
    CaptureEntries entries;
    CaptureRecord r;
    HeldEntry held{check, printer, std::nullopt};
    PortChoice bus(port);
    while (reader->next(r))
        if (bus.takes(r.record.port)) held.add(entries(r));
    // The held entry must be released before the reader's error is looked at, so that the last
    // good record of a broken capture is checked as well.
    held.end();
    bus.tell("check", err);
    if (!reader->error().empty()) {
        err << "tarvek-cli check: " << path << ": " << reader->error()
            << " (the records before it are checked)\n";
        // A broken capture is exit 2 here, unlike in for_each_capture_entry(), which returns 1: in
        // this command 1 stands for findings.
        return exit_cannot_run;
    }
    return exit_ok;
}

// Takes a factory instead of a finished check, because the check needs the clock's tick rate and
// is wanted only once the device is open. When opening fails, no check exists and run_check()
// prints no summary.
int check_device(const std::string& device, const RuntimeTables& tables, double duration_s,
                 const std::function<ConformanceCheck&(std::int64_t)>& make_check,
                 FindingPrinter& printer, std::ostream& err) {
    PortSettings settings = port_settings_for(device);
    // The description file decides the bit rate, replacing whatever port_settings_for() put there.
    settings.baud_rate = tables.baud_rate();
    // Declared before the transceiver, so it is destroyed after it.
    PendingMessages messages;
    StopSignals signals;
    auto transceiver = open_transceiver(settings, messages, frame_lengths(tables));
    // Printed before the null test, so that messages gathered while opening reach the user on
    // failure too.
    messages.print(err);
    if (!transceiver) return exit_cannot_run;
    Clock& clock = SteadyClock::instance();
    ConformanceCheck& check = make_check(clock.frequency());
    // 0 means no time limit, and the loop below tests for it. With a duration of 5 the end is the
    // present tick count plus five seconds' worth of ticks.
    const std::int64_t end =
        duration_s > 0 ? clock.now() + clock.ticks_from_seconds(duration_s) : 0;
    std::vector<TraceEntry> batch;
    HeldEntry held{check, printer, std::nullopt};
    // One pass takes at most 256 entries and leaves them in batch, where the closing loop looks to
    // see whether anything was left. The flush lets findings appear while the bus is still
    // running.
    const auto drain = [&] {
        batch.clear();
        transceiver->queue().pop_batch(batch, 256);
        for (const TraceEntry& e : batch)
            held.add(e);
        printer.out.flush();
    };
    int code = exit_ok;
    for (;;) {
        // Draining comes before the tests for a lost device, a stop request and the time limit, so
        // what is already queued is taken up first.
        drain();
        messages.print(err);
        if (transceiver->device_lost()) {
            code = exit_cannot_run;
            break;
        }
        if (signals.requested() || (end && clock.now() >= end)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The order matters: the port is closed first, then the frame still open is finished, and only
    // then is the queue emptied. The entry held last is released after that, when nothing can
    // follow it.
    transceiver->close();
    transceiver->finish_open_frame();
    // Runs until a pass comes back empty: 600 waiting entries take passes of 256, 256 and 88, and
    // a fourth that finds none.
    do
        drain();
    while (!batch.empty());
    held.end();
    messages.print(err);
    // Findings from a stream with gaps are not a full result, so lost records make the run exit 2
    // even though its findings were printed.
    if (lost_records_told("check", transceiver->queue(), err)) code = exit_cannot_run;
    return code;
}

int run_check(std::vector<std::string> raw, Io io) {
    const ParsedOptions args = parse_options(check_options, std::move(raw));
    const std::optional<std::string> ldf_path = args.text("--ldf");
    const std::optional<std::string> schedule_name = args.text("--schedule");
    CheckOptions options;
    if (auto v = args.decimal("--tolerance-ms")) options.tolerance_ms = *v;
    // 0 stands for "not given"; the option's lower bound of 0.001 keeps a real duration apart from
    // it.
    const double duration = args.decimal("--duration").value_or(0);
    const std::optional<std::uint8_t> port = args.port();
    const std::vector<std::string>& rest = args.positional();
    if (rest.size() != 1) throw UsageError{"one CAPTURE or DEVICE"};
    if (!ldf_path) throw UsageError{"--ldf FILE.ldf is needed"};
    // The kind of file decides the mode, not its name. The two tests after it refuse options that
    // would have no effect in the mode chosen.
    const bool capture = is_regular_file(rest[0]);
    if (capture && duration > 0) throw UsageError{"--duration is for a live DEVICE"};
    if (!capture && port) throw UsageError{"--port is for a CAPTURE"};

    const std::unique_ptr<LoadedLdf> ldf = load_ldf_for_decoding(*ldf_path, io.err);
    if (!ldf) return exit_cannot_run;
    const RuntimeTables& tables = ldf->tables;
    if (tables.frames.empty()) {
        io.err << "tarvek-cli check: " << *ldf_path << " has no frame\n";
        return exit_cannot_run;
    }
    if (schedule_name) {
        // The name becomes an index into tables.schedules. If two tables share the name, the later
        // one is used; a negative index afterwards means that none matched.
        for (std::size_t i = 0; i < tables.schedules.size(); ++i)
            if (tables.schedules[i].name == *schedule_name) options.schedule = static_cast<int>(i);
        if (options.schedule < 0) {
            io.err << "tarvek-cli check: " << *ldf_path << " has no schedule table '"
                   << *schedule_name << "'\n";
            return exit_cannot_run;
        }
    }

    FindingPrinter printer{tables, io.out, 1'000'000};
    std::unique_ptr<ConformanceCheck> check;
    // Sets the tick rate in the options and the printer together, before the check is built from
    // those options. The check's callback refers to the printer, which is declared earlier and so
    // outlives it.
    const auto make_check = [&](std::int64_t ticks_per_second) -> ConformanceCheck& {
        options.ticks_per_second = printer.ticks_per_second = ticks_per_second;
        check = std::make_unique<ConformanceCheck>(tables, check_rules(*ldf->file, tables), options,
                                                   [&printer](const Finding& f) { printer(f); });
        return *check;
    };
    const int code = capture ? check_capture(rest[0], port, make_check(1'000'000), printer, io.err)
                             : check_device(rest[0], tables, duration, make_check, printer, io.err);
    // The check is missing only when the device could not be opened; there is nothing to sum up
    // then.
    if (!check) return code;
    check->finish();
    const CheckSummary summary = check->summary();
    io.out << summary_json(summary, tables) << '\n';
    io.out.flush();
    // A run that broke off keeps its exit 2 even when there were findings. Only a complete run
    // reports 1 for faults or 0 for none.
    if (code != exit_ok) return code;
    return summary.faults() > 0 ? exit_input_errors : exit_ok;
}

} // namespace

const Command& check_command() {
    static const Command command{"check",
                                 "check a capture or a live bus against its description file",
                                 help_text(check_usage, {check_options}, check_end),
                                 run_check,
                                 {{"", check_options}}};
    return command;
}

} // namespace tarvek::cli
