#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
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
#include "device/open_device.h"
#include "lin/transceiver_lin.h"

namespace tarvek::cli {

namespace {

std::uint8_t parse_parity(const std::string& text) {
    const char* names[] = {"none", "odd", "even", "mark", "space"};
    for (std::uint8_t i = 0; i < 5; ++i)
        if (text == names[i]) return i;
    throw UsageError{"--parity must be none, odd, even, mark or space: " + text};
}

} // namespace

int run_monitor(std::vector<std::string> raw, Io io) {
    Args args(std::move(raw));
    PortSettings settings;
    if (auto v = args.option("--baud"))
        settings.baud_rate =
            static_cast<std::uint32_t>(parse_c_number_in(*v, "--baud", 50, 4'000'000));
    if (auto v = args.option("--parity")) settings.parity = parse_parity(*v);
    if (auto v = args.option("--timeout"))
        settings.timeout_ms =
            static_cast<std::uint32_t>(parse_c_number_in(*v, "--timeout", 1, 3'600'000));
    long count = 0;
    if (auto v = args.option("--count")) count = parse_c_number_in(*v, "--count", 1, 1'000'000'000);
    const std::optional<std::string> csv = args.option("--csv");
    const std::optional<std::string> pcap = args.option("--pcap");
    const std::optional<std::string> ldf_path = args.option("--ldf");
    const std::vector<std::string> rest = args.positional();
    if (rest.size() != 1) throw UsageError{"one DEVICE (a path, COM1..COM6 or virtual[:FILE])"};

    const PortSettings port = port_settings_for(rest[0]);
    std::vector<std::string> files;
    for (const auto& path : {csv, pcap})
        if (path) files.push_back(*path);
    refuse_outputs_over_inputs(files, {ldf_path.value_or(""), device_file(rest[0])});
    settings.port_name = port.port_name;
    settings.port_number = port.port_number;
    settings.device = port.device;

    std::unique_ptr<LdfFields> ldf;
    if (ldf_path && !(ldf = LdfFields::open(*ldf_path, io.err))) return exit_cannot_run;

    std::vector<LiveOutput> outputs;
    for (const auto& [path, pcapng] : {std::pair{csv, false}, std::pair{pcap, true}}) {
        if (!path) continue;
        std::string error;
        auto writer = open_live_writer(*path, pcapng, error);
        if (!writer) {
            io.err << "tarvek-cli monitor: " << error << '\n';
            return exit_cannot_run;
        }
        outputs.push_back({*path, std::move(writer)});
    }

    StopSignals signals;
    PendingMessages messages;
    Clock& clock = SteadyClock::instance();
    TransceiverEnvironment env;
    env.clock = &clock;
    env.sink = messages.sink();
    env.opener = standard_device_opener(clock);
    CTransceiver_Lin transceiver(settings, env);
    messages.print(io.err);
    if (!transceiver.port_open()) return exit_cannot_run;
    // With a description file each frame is read with the length the file gives it.
    if (ldf) transceiver.set_frame_lengths(frame_lengths(ldf->tables()));

    return print_live_records("monitor", transceiver, clock, io, count, ldf.get(), outputs,
                              messages, signals);
}

} // namespace tarvek::cli
