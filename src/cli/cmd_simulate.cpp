#include <array>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <thread>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/device_args.h"
#include "cli/live_output.h"
#include "cli/record_json.h"
#include "cluster/ldf_convert.h"
#include "ldf/ldf.h"
#include "lin/transceiver_lin.h"
#include "run/slave_sim.h"

namespace tarvek::cli {

namespace {

std::vector<std::string> split_names(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string name;
    while (std::getline(in, name, ','))
        if (!name.empty()) out.push_back(name);
    return out;
}

// How each answered frame fared: its answers and the time from the identifier's arrival to
// the response's write.
std::string answer_json(const RtFrame& frame, std::uint64_t answered,
                        const SlaveResponder::Figures& f, const Clock& clock) {
    auto us = [&](std::int64_t ticks) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", clock.seconds(ticks) * 1e6);
        return std::string(text);
    };
    std::string out = "{\"answered\":" + json_string(frame.name);
    out += ",\"id\":" + std::to_string(frame.id);
    out += ",\"count\":" + std::to_string(answered);
    out += ",\"latency_us\":{\"last\":" + us(f.last_latency) + ",\"max\":" + us(f.max_latency);
    out += ",\"mean\":" +
           us(f.answered ? f.total_latency / static_cast<std::int64_t>(f.answered) : 0) + "}}";
    return out;
}

constexpr Option simulate_options[] = {
    text_option("--nodes", "A,B", "the slave nodes to play (default: all of the file)"),
    repeated_option("--set", "SIGNAL=V",
                    "a signal's value, read as the run dialog reads an edited value: a logical\n"
                    "text, a physical value with or without unit (within the encoding's\n"
                    "ranges), a raw number in hex (0x12), or hex bytes for a byte array;\n"
                    "repeatable"),
    count_option("stop after N records (default: until Ctrl-C)"),
    timeout_option("the inter-byte time-out that ends a frame (default 200)"),
};

constexpr std::string_view simulate_usage =
    R"(usage: tarvek-cli simulate [--nodes A,B,...] [--set SIGNAL=VALUE]... [--count N] [--timeout MS]
                           FILE.ldf DEVICE

Plays slave nodes of a LIN description file on DEVICE: the receive thread answers each
header of a frame that a simulated node publishes at once, with the current values of its
signals and the checksum of the frame's model, and leaves every other frame alone. Without
--nodes every slave node of the file is simulated. Together with a real master this plays
the rest of a cluster around one ECU on the bench; with "tarvek-cli run" on the same
adapter it makes a whole cluster. The port runs at the file's LIN_speed.

Every frame seen on the bus (answered or not) is printed as tarvek-cli monitor prints it;
at the end one line per answered frame tells how often it answered and the time from the
identifier's arrival to the write of the response:

  {"answered":"DoorLeft_Status","id":32,"count":120,"latency_us":{"last":41.2,"max":95.0,"mean":48.3}}

An event-triggered frame answers once after a signal of one of its frames changed. The nodes
also answer node configuration and their few UDS services from their node attributes (the
slave response after a master request to one of them, not before its P2_min), as the virtual
bus's slaves do; a frame moved by AssignFrameId answers at its new identifier.)";

constexpr std::string_view simulate_end =
    R"(Exit 0 when stopped, 1 when a --set value does not read or the device was lost, 2 when the
file, a node or the port is wrong.

examples:
  tarvek-cli simulate examples/demo.ldf /dev/ttyUSB0
  tarvek-cli simulate --nodes DoorLeft --set WindowPosLeft=40 examples/demo.ldf /dev/ttyUSB0)";

int run_simulate(std::vector<std::string> raw, Io io) {
    const ParsedOptions args = parse_options(simulate_options, std::move(raw));
    std::vector<std::string> nodes;
    if (auto v = args.text("--nodes")) nodes = split_names(*v);
    const std::vector<std::string>& sets = args.values("--set");
    const long timeout_ms = args.number("--timeout").value_or(0);
    const long count = args.number("--count").value_or(0);
    const std::vector<std::string>& rest = args.positional();
    if (rest.size() != 2) throw UsageError{"needs FILE.ldf and DEVICE"};

    const ldf::LDF file(rest[0], false);
    if (!file.file_read) {
        io.err << "tarvek-cli: cannot read " << rest[0] << ": "
               << (file.errors.empty() ? std::string_view() : file.errors.front()->message())
               << '\n';
        return exit_cannot_run;
    }
    for (const auto& e : file.errors)
        if (!e->is_hint())
            io.err << rest[0] << ":" << e->line << ": error: " << e->message() << '\n';
    // A monitor-like role: the file's schedules do not matter, only its frames and nodes.
    const RuntimeTables tables = convert_ldf(file);
    SlaveSimulation sim(tables, file, nodes);
    for (const std::string& e : sim.errors())
        io.err << "tarvek-cli simulate: " << e << '\n';
    if (!sim.errors().empty()) return exit_cannot_run;
    for (const std::string& s : sets) {
        const auto eq = s.find('=');
        if (eq == std::string::npos) throw UsageError{"--set takes SIGNAL=VALUE: " + s};
        std::string error;
        if (!sim.set_value(s.substr(0, eq), s.substr(eq + 1), error)) {
            io.err << "tarvek-cli simulate: " << error << '\n';
            return exit_input_errors;
        }
    }
    if (sim.frames().empty()) {
        io.err << "tarvek-cli simulate: the chosen nodes publish no frame\n";
        return exit_cannot_run;
    }

    PortSettings settings = port_settings_for(rest[1]);
    settings.baud_rate = tables.baud_rate();
    if (timeout_ms > 0) settings.timeout_ms = static_cast<std::uint32_t>(timeout_ms);
    PendingMessages messages;
    StopSignals signals;
    Clock& clock = SteadyClock::instance();
    // The description file gives each frame on the bus its length.
    auto transceiver = open_transceiver(settings, messages, frame_lengths(tables));
    messages.print(io.err);
    if (!transceiver) return exit_cannot_run;
    transceiver->set_responder(&sim.responder());

    // The summary counts the answers among the printed records: with --count the nodes may
    // answer a header or two more before the port is closed, and those were not printed.
    std::array<std::uint64_t, 64> answers_printed{};
    const auto take_printed = [&](const TraceEntry& entry) {
        const LinFrameRecord& r = entry.record;
        if (entry.is_record() && r.data_length > 0 && r.data_length <= 8 && r.header[1] == 0x55)
            ++answers_printed[r.protected_id() & 0x3F];
    };
    std::vector<LiveOutput> no_outputs;
    const int code = print_live_records("simulate", *transceiver, clock, io, count, nullptr,
                                        no_outputs, messages, signals, take_printed);
    transceiver->set_responder(nullptr);
    for (int f : sim.frames()) {
        const RtFrame& frame = tables.frames[static_cast<std::size_t>(f)];
        const auto id = static_cast<std::uint8_t>(frame.id & 0x3F);
        io.out << answer_json(frame, answers_printed[id], sim.responder().figures(id), clock)
               << '\n';
    }
    io.out.flush();
    return code;
}

} // namespace

const Command& simulate_command() {
    static const Command command{"simulate",
                                 "answer headers as the slave nodes of a description file",
                                 help_text(simulate_usage, {simulate_options}, simulate_end),
                                 run_simulate,
                                 {{"", simulate_options}}};
    return command;
}

} // namespace tarvek::cli
