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

constexpr Option monitor_options[] = {
    baud_option("bus rate in bit/s (default 19200; any rate, 10400 included)"),
    text_option("--parity", "P", "none (default), odd, even, mark or space"),
    timeout_option("inter-byte time-out that ends a frame (default 200)"),
    count_option("stop after N records"),
    text_option("--csv", "FILE", "also write the records as CSV"),
    text_option("--pcap", "FILE",
                "also write them as pcapng (LINKTYPE_LIN); the option decides the\n"
                "format, whatever FILE is called"),
    repeated_option("--ldf", "[PORT=]FILE.ldf",
                    "decode each frame by the description file: id, frame, signals, values\n"
                    "(see tarvek-cli decode --help); the file's schedules do not matter;\n"
                    "FILE.ldf for every port, PORT=FILE.ldf for port PORT alone (before\n"
                    "one for every port)"),
};

constexpr std::string_view monitor_usage =
    R"(usage: tarvek-cli monitor [--baud N] [--parity P] [--timeout MS] [--count N]
                          [--csv FILE] [--pcap FILE] [--ldf [PORT=]FILE.ldf]... DEVICE...

Opens DEVICE and prints every trace record as tarvek-cli decode does, one JSON object a
line (time in seconds since the first record), until Ctrl-C or --count records.

Several DEVICEs are watched at once as ports 1, 2, ... in their order (the "port" of each
record); their records come as one stream ordered by time, held back a moment while a
quiet port could still bring an earlier one. A pcapng file gets one interface per port,
named by its DEVICE text. Ctrl-C or a device that goes away ends every port.

DEVICE:
  /dev/ttyUSB0, /dev/serial/by-id/...   a serial LIN interface (port COM1 in the records)
  COM1 .. COM6                          that port, on /dev/ttyS0 .. /dev/ttyS5
  virtual                               the virtual bus, empty: it echoes what is sent
  virtual:FILE                          the virtual bus with the slaves, master schedule
                                        and faults of a bus file (examples/demo.bus)
  virtual:FILE.ldf                      the simulated slaves of a description file
  virtual:FILE.ldf?master[=TABLE]       ... and its simulated master running the first
                                        schedule table (or TABLE))";

constexpr std::string_view monitor_end =
    R"(Each record line is written as it comes; on Ctrl-C the frame still open and every record
still queued are written before the end.

Exit 0 when interrupted or done, 1 when the device went away (what came before it is
printed first) or records were dropped because the output fell behind, 2 when the port
would not open, an output could not be written or the arguments are wrong.

examples:
  tarvek-cli monitor /dev/ttyUSB0
  tarvek-cli monitor --baud 10400 --count 100 COM2
  tarvek-cli monitor --count 20 virtual:examples/demo.bus
  tarvek-cli monitor --pcap trace.pcapng virtual:examples/demo.bus    then: tshark -r trace.pcapng
  tarvek-cli monitor --ldf examples/demo.ldf "virtual:examples/demo.ldf?master"
  tarvek-cli monitor --pcap rig.pcapng --ldf 2=body.ldf /dev/ttyUSB0 /dev/ttyUSB1)";

int run_monitor(std::vector<std::string> raw, Io io) {
    const ParsedOptions args = parse_options(monitor_options, std::move(raw));
    PortSettings settings;
    if (auto v = args.baud()) settings.baud_rate = *v;
    if (auto v = args.text("--parity")) settings.parity = parse_parity(*v);
    if (auto v = args.number("--timeout")) settings.timeout_ms = static_cast<std::uint32_t>(*v);
    const long count = args.number("--count").value_or(0);
    const std::optional<std::string> csv = args.text("--csv");
    const std::optional<std::string> pcap = args.text("--pcap");
    const std::vector<std::string>& ldf_values = args.values("--ldf");
    const std::vector<std::string>& devices = args.positional();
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
        // With a description file each frame is read with the length the file gives it.
        env.frame_lengths = ldf[i] ? frame_lengths(ldf[i]->tables()) : FrameLengths{};
        transceivers.push_back(std::make_unique<CTransceiver_Lin>(ports[i], env));
        messages.print(io.err);
        if (!transceivers.back()->port_open()) return exit_cannot_run;
        open.push_back(transceivers.back().get());
        fields.push_back(ldf[i].get());
    }

    return print_live_records("monitor", open, clock, io, count, fields, outputs, messages,
                              signals);
}

} // namespace

const Command& monitor_command() {
    static const Command command{"monitor",
                                 "live trace records from a port or the virtual bus",
                                 help_text(monitor_usage, {monitor_options}, monitor_end),
                                 run_monitor,
                                 {{"", monitor_options}}};
    return command;
}

} // namespace tarvek::cli
