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
} // namespace

int run_run(std::vector<std::string> raw, Io io) {
    Args args(std::move(raw));
    const std::optional<std::string> schedule_name = args.option("--schedule");
    long turns = 0;
    if (auto v = args.option("--turns")) turns = parse_c_number_in(*v, "--turns", 1, 1'000'000);
    const std::optional<std::string> csv = args.option("--csv");
    const std::optional<std::string> pcap = args.option("--pcap");
    const std::vector<std::string> rest = args.positional();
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
    auto transceiver = open_transceiver(settings, messages);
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

} // namespace tarvek::cli
