#include <algorithm>
#include <chrono>
#include <cmath>
#include <ostream>
#include <sstream>
#include <thread>

#include "capture/capture_reader.h"
#include "capture/replay_plan.h"
#include "cli/args.h"
#include "cli/capture_signals.h"
#include "cli/commands.h"
#include "cli/device_args.h"
#include "cli/live_output.h"
#include "cli/record_json.h"
#include "cluster/ldf_convert.h"
#include "ldf/ldf.h"

namespace tarvek::cli {

namespace {

std::bitset<64> parse_only(const std::string& text) {
    std::bitset<64> only;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ','))
        only.set(static_cast<std::size_t>(parse_c_number_in(item, "--only", 0, 63)));
    if (only.none()) throw UsageError{"--only: a list of identifiers, such as 0x10,0x21"};
    return only;
}

constexpr Option replay_options[] = {
    decimal_option("--speed", "X", 0.01, 100, "play X times as fast (0.01 to 100; default 1)"),
    text_option("--only", "ID,...", "send only these identifiers (0x10,0x21)"),
    flag_option("--with-responses",
                "send every answered frame whole, for a bus without its slaves"),
    text_option("--ldf", "FILE",
                "a description file: its master frames go whole, its frames' lengths\n"
                "read the answers, its speed is the baud rate"),
    baud_option("bus rate in bit/s (default 19200, or the file's)"),
    text_option("--from", "FORMAT", "the capture's format, when its extension does not say"),
    port_option("of a capture of several buses, send port N's frames (default: the\n"
                "port of the first record); the other ports' records are left out"),
};

constexpr std::string_view replay_usage =
    R"(usage: tarvek-cli replay [--speed X] [--only ID,...] [--with-responses] [--ldf FILE]
                         [--baud N] [--from FORMAT] [--port N] CAPTURE DEVICE

Sends the frames of a capture (any format convert reads) onto DEVICE as bus master, with
their original timing, and prints what comes back, one JSON object a line as monitor does
(time in seconds since the start of the replay), until the capture ends or Ctrl-C.

A frame goes as its header alone, so the slave that publishes it answers; the master
request 0x3C, wake-ups and the master's own frames (named by --ldf) go whole. Frames that
had no answer, and broken headers, are sent as headers or left out.)";

constexpr std::string_view replay_end =
    R"(Exit 0 when done or interrupted, 1 when the capture has a fault (what came before it was
sent) or the device went away, 2 when the capture or the port cannot be opened.

examples:
  tarvek-cli monitor --count 200 --pcap demo.pcapng 'virtual:examples/demo.ldf?master'
  tarvek-cli replay --ldf examples/demo.ldf demo.pcapng virtual:examples/demo.ldf
  tarvek-cli replay --with-responses --only 0x10,0x30 --speed 2 trace.asc /dev/ttyUSB0)";

// Sends a capture's frames onto a bus with their timing and prints what the bus gives back.
int run_replay(std::vector<std::string> raw, Io io) {
    const ParsedOptions args = parse_options(replay_options, std::move(raw));
    ReplayOptions options;
    if (auto v = args.decimal("--speed")) options.speed = *v;
    if (auto v = args.text("--only")) options.only = parse_only(*v);
    options.with_responses = args.flag("--with-responses");
    const std::optional<std::string> ldf_path = args.text("--ldf");
    const std::optional<std::string> from = args.text("--from");
    const std::optional<std::uint32_t> baud = args.baud();
    options.port = args.port();
    const std::vector<std::string>& rest = args.positional();
    if (rest.size() != 2) throw UsageError{"needs CAPTURE and DEVICE"};
    const CaptureFormat format =
        from ? named_capture_format(*from, "--from") : CaptureFormat::unknown;

    PortSettings settings = port_settings_for(rest[1]);
    if (ldf_path) {
        const ldf::LDF file(*ldf_path, false);
        if (!file.file_read) {
            io.err << "tarvek-cli replay: cannot read " << *ldf_path << '\n';
            return exit_cannot_run;
        }
        const RuntimeTables tables = convert_ldf(file);
        for (const RtFrame& f : tables.frames)
            if (!f.slave_published && f.id >= 0 && f.id < 64)
                options.master_frames.set(static_cast<std::size_t>(f.id));
        options.lengths = frame_lengths(tables);
        settings.baud_rate = tables.baud_rate();
    }
    if (baud) settings.baud_rate = *baud;

    std::string error;
    auto reader = open_capture(rest[0], format, error);
    if (!reader) {
        io.err << "tarvek-cli replay: " << error << '\n';
        return exit_cannot_run;
    }
    PendingMessages messages;
    // What comes back, also from nodes the replay did not ask, is read with the file's lengths.
    const std::unique_ptr<CTransceiver_Lin> transceiver =
        open_transceiver(settings, messages, options.lengths);
    messages.print(io.err);
    if (!transceiver) return exit_cannot_run;

    StopSignals signals;
    Clock& clock = SteadyClock::instance();
    const std::int64_t start = clock.now();
    std::vector<TraceEntry> batch;
    const auto drain = [&] {
        batch.clear();
        transceiver->queue().pop_batch(batch, 1024);
        for (const TraceEntry& entry : batch)
            io.out << entry_json(entry, clock.seconds(entry.record.time_stamp - start)) << '\n';
        if (!batch.empty()) io.out.flush();
    };
    // Waits for `deadline` while printing what arrives; false when the replay must stop.
    const auto wait_until = [&](std::int64_t deadline) {
        const std::int64_t spin = clock.ticks_from_seconds(0.002);
        while (clock.now() < deadline - spin) {
            drain();
            // Ctrl-C, a lost device or an output nobody reads any more ends the replay.
            if (signals.requested() || transceiver->device_lost() || !io.out) return false;
            const double left = clock.seconds(deadline - spin - clock.now());
            std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, 0.002)));
        }
        clock.wait_until(deadline);
        return !signals.requested() && !transceiver->device_lost() && io.out;
    };

    ReplayQueue queue(*reader, options, settings.baud_rate);
    bool stopped = false;
    while (const ReplaySend* send = queue.peek()) {
        if (!wait_until(start +
                        clock.ticks_from_seconds(static_cast<double>(queue.due_us()) / 1e6))) {
            stopped = true;
            break;
        }
        send_replayed(*transceiver, *send);
        queue.sent(std::llround(clock.seconds(clock.now() - start) * 1e6));
    }
    // The answer to the last header, and the time-out that ends a short one.
    if (!stopped)
        wait_until(clock.now() + clock.ticks_from_seconds(settings.timeout_ms / 1000.0 + 0.1));
    transceiver->close();
    drain();
    messages.print(io.err);
    tell_other_ports("replay", queue.other_port_records(), io.err);
    if (!reader->error().empty()) {
        io.err << "tarvek-cli replay: " << rest[0] << ": " << reader->error() << " ("
               << queue.sent_count() << " frames before it were sent)\n";
        return exit_input_errors;
    }
    if (lost_records_told("replay", transceiver->queue(), io.err)) return exit_input_errors;
    return transceiver->device_lost() ? exit_input_errors : exit_ok;
}

} // namespace

const Command& replay_command() {
    static const Command command{"replay",
                                 "send a capture's frames onto a bus with their timing",
                                 help_text(replay_usage, {replay_options}, replay_end),
                                 run_replay,
                                 {{"", replay_options}}};
    return command;
}

} // namespace tarvek::cli
