#include <algorithm>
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
    const std::vector<std::string> ldf_values = args.options("--ldf");
    const std::vector<std::string> devices = args.positional();
    if (devices.empty())
        throw UsageError{"one DEVICE or more (a path, COM1..COM6 or virtual[:FILE])"};
    if (devices.size() > 255) throw UsageError{"at most 255 DEVICEs"};
    const std::vector<std::string> ldf_of = ldf_paths(ldf_values, devices.size());

    const std::vector<PortSettings> ports = live_port_settings(devices, settings);
    std::vector<std::string> files;
    for (const auto& path : {csv, pcap})
        if (path) files.push_back(*path);
    std::vector<std::string> inputs = ldf_of;
    for (const std::string& device : devices)
        inputs.push_back(device_file(device));
    refuse_outputs_over_inputs(files, inputs);

    // A file given for several ports is read once; each port decodes with its own copy.
    std::vector<std::unique_ptr<LdfFields>> ldf(devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (ldf_of[i].empty()) continue;
        const auto first =
            std::find(ldf_of.begin(), ldf_of.begin() + static_cast<long>(i), ldf_of[i]);
        if (first != ldf_of.begin() + static_cast<long>(i))
            ldf[i] = std::make_unique<LdfFields>(ldf[first - ldf_of.begin()]->tables());
        else if (!(ldf[i] = LdfFields::open(ldf_of[i], io.err)))
            return exit_cannot_run;
    }

    const std::vector<std::string> interface_names = port_interface_names(ports, devices);
    std::vector<LiveOutput> outputs;
    for (const auto& [path, pcapng] : {std::pair{csv, false}, std::pair{pcap, true}}) {
        if (!path) continue;
        std::string error;
        auto writer = open_live_writer(*path, pcapng, error, interface_names);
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
    std::vector<std::unique_ptr<CTransceiver_Lin>> transceivers;
    std::vector<CTransceiver_Lin*> open;
    std::vector<LdfFields*> fields;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        transceivers.push_back(std::make_unique<CTransceiver_Lin>(ports[i], env));
        messages.print(io.err);
        if (!transceivers.back()->port_open()) return exit_cannot_run;
        // With a description file each frame is read with the length the file gives it.
        if (ldf[i]) transceivers.back()->set_frame_lengths(frame_lengths(ldf[i]->tables()));
        open.push_back(transceivers.back().get());
        fields.push_back(ldf[i].get());
    }

    return print_live_records("monitor", open, clock, io, count, fields, outputs, messages,
                              signals);
}

} // namespace tarvek::cli
