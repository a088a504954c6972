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

} // namespace

int run_simulate(std::vector<std::string> raw, Io io) {
    Args args(std::move(raw));
    std::vector<std::string> nodes;
    if (auto v = args.option("--nodes")) nodes = split_names(*v);
    const std::vector<std::string> sets = args.options("--set");
    long timeout_ms = 0;
    if (auto v = args.option("--timeout"))
        timeout_ms = parse_c_number_in(*v, "--timeout", 1, 3'600'000);
    long count = 0;
    if (auto v = args.option("--count")) count = parse_c_number_in(*v, "--count", 1, 1'000'000'000);
    const std::vector<std::string> rest = args.positional();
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
    auto transceiver = open_transceiver(settings, messages);
    messages.print(io.err);
    if (!transceiver) return exit_cannot_run;
    transceiver->set_responder(&sim.responder());
    // The description file gives each frame on the bus its length.
    transceiver->set_frame_lengths(frame_lengths(tables));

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

} // namespace tarvek::cli
