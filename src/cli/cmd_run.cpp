#include <chrono>
#include <ostream>
#include <thread>

#include "cli/args.h"
#include "cli/bus_recording.h"
#include "cli/commands.h"
#include "cli/device_args.h"
#include "cli/input_file.h"
#include "cli/ldf_fields.h"
#include "cli/live_output.h"
#include "cli/record_json.h"
#include "cluster/ldf_convert.h"
#include "device/ldf_bus.h"
#include "ldf/ldf.h"
#include "lin/transceiver_lin.h"
#include "run/run_view.h"
#include "run/schedule_run.h"

namespace tarvek::cli {

namespace {

// ,"values":{NAME: {...}} of the frame's signals as the run holds them.
std::string run_values_json(const RuntimeTables& tables, const ScheduleRun& run,
                            const RtFrame* frame) {
    std::string out = ",\"values\":{";
    if (frame) {
        bool first = true;
        for (const RtPlacement& p : frame->signals) {
            if (p.rejected) continue; // the run holds no value of it
            const RtSignal& s = tables.signals[static_cast<std::size_t>(p.signal)];
            const SignalReading r =
                read_signal_value(s, encoding_of(tables, s), raw_of(s, run.value(p.signal)));
            out += (first ? "" : ",") + json_string(s.name) + ":" + value_json(r);
            first = false;
        }
    }
    return out + "}";
}

// One evaluated slot as a line of JSON.
std::string outcome_json(const RuntimeTables& tables, const ScheduleRun& run,
                         const SlotOutcome& o) {
    const RtFrame* frame =
        o.frame >= 0 ? &tables.frames[static_cast<std::size_t>(o.frame)] : nullptr;
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.2f", o.ms_since_previous);
    std::string out = "{\"frame\":" + json_string(frame ? frame->name : "");
    out += ",\"id\":" + std::to_string(frame ? frame->id : -1);
    out += ",\"state\":" + json_string(o.evaluation.state_text);
    out += ",\"data\":" + json_string(hex_bytes(o.evaluation.data));
    out += ",\"time_ms\":";
    out += ms;
    out += ",\"signals\":{";
    if (frame) {
        bool first = true;
        for (const RtPlacement& p : frame->signals) {
            const RtSignal& s = tables.signals[static_cast<std::size_t>(p.signal)];
            const RtEncoding* enc =
                s.encoding >= 0 ? &tables.encodings[static_cast<std::size_t>(s.encoding)] : nullptr;
            const DisplayValue v = display_value(s, enc, run.value(p.signal));
            if (!first) out += ',';
            first = false;
            out += json_string(s.name) + ":" +
                   json_string(p.rejected ? RunView::refused_text : v.text);
        }
    }
    return out + "}" + run_values_json(tables, run, frame) + "}";
}

constexpr Option run_options[] = {
    text_option("--schedule", "NAME", "the schedule table to run (default: the first)"),
    number_option("--turns", "N", 1, 1'000'000, "run the table N times, then stop"),
    text_option("--csv", "FILE",
                "also write every record of the bus as CSV, as tarvek-cli monitor\n"
                "--csv writes it: the run's frames and whatever else came"),
    text_option("--pcap", "FILE", "the same as pcapng (LINKTYPE_LIN)"),
};

constexpr std::string_view run_usage =
    R"(usage: tarvek-cli run [--schedule NAME] [--turns N] [--csv FILE] [--pcap FILE]
                      FILE.ldf DEVICE

Reads a LIN description file, converts it into runtime tables and runs one of its schedule
tables as bus master on DEVICE (a tty path, COM1..COM6, "virtual", or a virtual bus built
from a file: "virtual:FILE.ldf" answers every frame a slave publishes; a "?master" behind
it is left off, as the run is the master). The port runs at the file's LIN_speed. Each
slot is evaluated one slot later and printed as one JSON object a line:

  {"frame":"Rain_Status","id":48,"state":"ok","data":"0c c4 09 fe 00","time_ms":10.00,
   "signals":{"RainIntensity":"12 %","LightLevel":"5000 lx",...},
   "values":{"RainIntensity":{"raw":12,"value":12,"unit":"%","logical":null,
             "kind":"physical"},...}}

state is "ok", "No_Answer", "Checksum" or "WrongFrame"; time_ms is the time since the
previous evaluation; signals hold each signal of the frame through its encoding, values
the same as numbers (see tarvek-cli decode --help). The reader's errors go to stderr
before the run starts; signals the reader refused (a scalar wider than 16 bits, one that
overlaps another) are not sent: their bits stay 1, and they show as "refused".
It runs until interrupted (Ctrl-C), or for N turns of the table, or until the device goes
away (exit 1, after the message). A file whose tables cannot run is refused with
"Errors - no 'description-file' running" and its reasons, exit 1; a file that cannot be
read, a port that will not open or an output that cannot be written, exit 2.)";

constexpr std::string_view run_example =
    R"(example:
  tarvek-cli run --turns 2 examples/demo.ldf virtual:examples/demo.ldf)";

int run_run(std::vector<std::string> raw, Io io) {
    const ParsedOptions args = parse_options(run_options, std::move(raw));
    const std::optional<std::string> schedule_name = args.text("--schedule");
    const long turns = args.number("--turns").value_or(0);
    const std::optional<std::string> csv = args.text("--csv");
    const std::optional<std::string> pcap = args.text("--pcap");
    const std::vector<std::string>& rest = args.positional();
    if (rest.size() != 2) throw UsageError{"needs FILE.ldf and DEVICE"};
    std::vector<std::string> files;
    for (const auto& path : {csv, pcap})
        if (path) files.push_back(*path);
    refuse_outputs_over_inputs(files, {rest[0], device_file(rest[1])});

    const ldf::LDF file(rest[0], false);
    if (!file.file_read) {
        io.err << "tarvek-cli: cannot read " << rest[0] << ": "
               << unread_file_message(rest[0], file) << '\n';
        return exit_cannot_run;
    }
    const RuntimeTables tables = convert_ldf(file);
    // The run goes on over what the reader refused; the user hears of it first.
    if (!tables.refused()) print_reader_errors(rest[0], file, io.err);
    if (tables.refused()) {
        io.err << "Errors - no 'description-file' running\n";
        for (const std::string& e : tables.schedule_errors)
            io.err << "  " << e << '\n';
        for (const auto& e : file.errors)
            if (!e->is_hint())
                io.err << "  " << rest[0] << ":" << e->line << ": " << e->message() << '\n';
        return exit_input_errors;
    }
    int schedule = 0;
    if (schedule_name) {
        schedule = -1;
        for (std::size_t i = 0; i < tables.schedules.size(); ++i)
            if (tables.schedules[i].name == *schedule_name) schedule = static_cast<int>(i);
        if (schedule < 0) throw UsageError{"no schedule table '" + *schedule_name + "'"};
    }
    // A table whose every entry the reader refused has nothing to send: that is no run.
    if (tables.schedules[static_cast<std::size_t>(schedule)].entries.empty()) {
        io.err << "tarvek-cli run: schedule table '"
               << tables.schedules[static_cast<std::size_t>(schedule)].name
               << "' has no entries to run\n";
        return exit_input_errors;
    }

    // The run is the master: a virtual bus's own simulated master stays off, as in the window.
    const PortSettings settings = run_port_settings(port_settings_for(rest[1]), tables.baud_rate());
    PendingMessages messages;
    // The run announces its own slots; the file's lengths read whatever else is on the bus.
    auto transceiver = open_transceiver(settings, messages, frame_lengths(tables));
    messages.print(io.err);
    if (!transceiver) {
        io.err << "baudrate not possible with this computer\nno 'description-file' running\n";
        return exit_cannot_run;
    }

    BusRecording recording;
    if (!recording.open("run", csv, pcap, io.err)) return exit_cannot_run;

    StopSignals signals;
    Clock& clock = SteadyClock::instance();
    ScheduleRun run(tables, *transceiver, clock);
    run.select_schedule(schedule);
    // Each slot's line is flushed as it comes, so that a pipe sees the run live.
    auto drain = [&] {
        for (const SlotOutcome& o : run.take_outcomes())
            io.out << outcome_json(tables, run, o) << '\n';
        io.out.flush();
        messages.print(io.err);
        // The run reads its own copy of the trace; the bus's own goes into the files.
        recording.take(transceiver->queue(), clock);
    };
    // Until Ctrl-C, the turns are done, the device is gone, or the output fails.
    const auto go_on = [&] {
        return !signals.requested() && !transceiver->device_lost() && io.out && !recording.failed();
    };
    // One slot thread for every turn: a new start per turn would make each turn's first slot
    // late by the thread's start-up.
    run.set_turns(turns);
    run.start();
    while (run.running() && go_on()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        drain();
    }
    run.stop();
    transceiver->close(); // a lost device has told its message once the thread is joined
    drain();
    // The files end as `monitor` ends them: with the frame still open.
    transceiver->finish_open_frame();
    recording.take(transceiver->queue(), clock);
    if (!recording.finish("run", io.err)) return exit_cannot_run;
    if (transceiver->device_lost()) return exit_input_errors;
    return lost_records_told("run", transceiver->queue(), io.err) ? exit_input_errors : exit_ok;
}

} // namespace

const Command& run_command() {
    static const Command command{"run",
                                 "run a schedule table of a description file as bus master",
                                 help_text(run_usage, {run_options}, run_example),
                                 run_run,
                                 {{"", run_options}}};
    return command;
}

} // namespace tarvek::cli
