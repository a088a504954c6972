#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <thread>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/device_args.h"
#include "cli/frame_args.h"
#include "cli/live_output.h"
#include "cli/record_json.h"
#include "sender/test_sender.h"

namespace tarvek::cli {

namespace {

// The records that come back after a send are printed until the bus has been quiet this
// long; a slave answers within a few milliseconds, a time-out ends a frame after 200 ms.
constexpr long default_quiet_ms = 300;
// A bus with a master of its own is never quiet: the command ends this long after the send.
constexpr double longest_wait_s = 2.0;

std::string_view outcome_error(TestSender::Outcome outcome) {
    return outcome == TestSender::Outcome::sent ? std::string_view{}
                                                : TestSender::outcome_text(outcome);
}

constexpr Option send_options[] = {
    text_option("--data", "TEXT",
                "the data bytes, read as the dialog reads them (see tarvek-cli frame)"),
    text_option("--format", "F", "hex (default), byte or int"),
    flag_option("--enhanced", "enhanced checksum"),
    flag_option("--twice", "send the same frame again 20 ms later"),
    flag_option("--testframe", "identifier 0x20 with data 00 22 33 44 (answer length 4)"),
    flag_option("--wakeup", "the wake-up byte 0x80 alone"),
    flag_option("--sleep", "the go-to-sleep command 0x3c with eight 00, classic checksum"),
    baud_option("bus rate in bit/s (default 19200)"),
    number_option("--quiet", "MS", 1, 60'000,
                  "how long the bus must be quiet before the command ends (default 300;\n"
                  "never less than the 200 ms time-out that ends a short frame, plus 100)"),
};

constexpr std::string_view send_usage =
    R"(usage: tarvek-cli send [--format hex|byte|int] [--enhanced] [--twice] [--baud N] [--quiet MS]
                       DEVICE ID [--data TEXT]
       tarvek-cli send [--baud N] [--quiet MS] DEVICE --wakeup | --sleep | [--enhanced] --testframe

Sends one frame through a transceiver on DEVICE as the LIN test dialog's buttons do, then
prints the trace records that come back (the echo, a slave's answer), one JSON object a
line as tarvek-cli decode prints them (time in seconds since the send), until the bus has
been quiet for --quiet MS (at most 2 s: a bus with a master of its own is never quiet).
ID is 0..63 (60, 0x3c); without --data the header goes alone and the slave that
publishes ID answers. The expected answer length is the identifier's own
when --data has that many bytes, else the length of --data.

DEVICE: a tty path, COM1..COM6 (/dev/ttyS0..5), "virtual" (an empty virtual bus that
echoes what is sent), "virtual:FILE" (a virtual bus with the slaves of a bus file) or
"virtual:FILE.ldf[?master[=TABLE]]" (the slaves of a description file, and its master).)";

constexpr std::string_view send_end =
    R"(Exit 0 when sent, 1 when --data does not read whole (nothing is sent), 2 when the port
will not open or the arguments are wrong.

examples:
  tarvek-cli send virtual 0x10 --data "11 22 33"
  tarvek-cli send --twice --enhanced /dev/ttyUSB0 0x32 --data "1 2 3 4 5 6 7 8"
  tarvek-cli send virtual:examples/demo.bus 0x21      a slave's answer to a header
  tarvek-cli send COM2 --sleep)";

// Sends as the test dialog's buttons do and prints what the receive path makes of the bus.
int run_send(std::vector<std::string> raw, Io io) {
    const ParsedOptions args = parse_options(send_options, std::move(raw));
    const bool enhanced = args.flag("--enhanced");
    const bool twice = args.flag("--twice");
    const bool testframe = args.flag("--testframe");
    const bool wakeup = args.flag("--wakeup");
    const bool sleep = args.flag("--sleep");
    const std::optional<std::string> data = args.text("--data");
    const std::optional<std::string> format_name = args.text("--format");
    const std::uint32_t baud = args.baud().value_or(19200);
    const long quiet_ms = args.number("--quiet").value_or(default_quiet_ms);
    const std::vector<std::string>& rest = args.positional();

    const int fixed = fixed_frame_count(wakeup, testframe, sleep);
    const DataFormat format = data_format_of(format_name);
    if (fixed == 1 && (data || format_name || twice))
        throw UsageError{"--data, --format and --twice go with an identifier"};
    if (rest.empty()) throw UsageError{"missing DEVICE"};
    if (fixed == 1 ? rest.size() != 1 : rest.size() != 2)
        throw UsageError{fixed == 1 ? "only DEVICE with a fixed frame"
                                    : "DEVICE and ID (use --data for the data bytes)"};

    TestSender sender;
    std::string identifier_text;
    unsigned length = 0;
    if (fixed == 0) {
        const long id = parse_c_number_in(rest[1], "identifier", 0, 63);
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02lx", id);
        identifier_text = hex;
        if (data) {
            const MasterDataRead read = sender.read_master_data(*data, format);
            if (read.end == MasterDataRead::End::stopped ||
                read.end == MasterDataRead::End::too_many) {
                io.err << "tarvek-cli send: --data: " << master_data_note(read) << '\n';
                return exit_input_errors;
            }
            length = static_cast<unsigned>(read.length);
        }
    }

    PortSettings settings = port_settings_for(rest[0]);
    settings.baud_rate = baud;
    PendingMessages messages;
    const std::unique_ptr<CTransceiver_Lin> transceiver = open_transceiver(settings, messages);
    messages.print(io.err);
    if (!transceiver) return exit_cannot_run;

    Clock& clock = SteadyClock::instance();
    const std::int64_t start = clock.now();
    TestSender::Outcome outcome = TestSender::Outcome::sent;
    const ChecksumModel model = enhanced ? ChecksumModel::enhanced : ChecksumModel::classic;
    if (testframe) {
        outcome = sender.send_testframe(transceiver.get(), model);
    } else if (wakeup) {
        outcome = sender.send_wakeup(transceiver.get());
    } else if (sleep) {
        outcome = sender.send_sleep(transceiver.get());
    } else {
        outcome = sender.send(transceiver.get(), {identifier_text, length, model, twice});
        if (outcome == TestSender::Outcome::sent && sender.second_copy_pending()) {
            // The dialog's one-shot timer: the copy follows 20 ms after the first.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            outcome = sender.send_second_copy(transceiver.get());
        }
    }
    if (outcome != TestSender::Outcome::sent) {
        io.err << "tarvek-cli send: " << outcome_error(outcome) << '\n';
        return exit_cannot_run;
    }

    // A frame shorter than the length expected ends only with the inter-byte time-out: the
    // quiet time never ends before that could have happened.
    const long floor_ms = static_cast<long>(settings.timeout_ms) + 100;
    const std::int64_t quiet =
        clock.ticks_from_seconds(static_cast<double>(std::max(quiet_ms, floor_ms)) / 1000.0);
    std::int64_t last = clock.now();
    std::vector<TraceEntry> batch;
    const std::int64_t give_up = start + clock.ticks_from_seconds(longest_wait_s);
    // Prints what is queued, flushed at once; false when nothing was.
    const auto drain = [&] {
        batch.clear();
        const std::size_t n = transceiver->queue().pop_batch(batch, 256);
        for (const TraceEntry& entry : batch)
            io.out << entry_json(entry, clock.seconds(entry.record.time_stamp - start)) << '\n';
        io.out.flush();
        return n > 0;
    };
    while (clock.now() - last < quiet && clock.now() < give_up && !transceiver->device_lost() &&
           io.out) {
        if (drain()) last = clock.now();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    transceiver->close();
    transceiver->finish_open_frame();
    while (drain() && io.out) {
    }
    messages.print(io.err);
    if (transceiver->device_lost()) return exit_input_errors;
    return lost_records_told("send", transceiver->queue(), io.err) ? exit_input_errors : exit_ok;
}

} // namespace

const Command& send_command() {
    static const Command command{"send",
                                 "send a frame as the test dialog does, print what comes back",
                                 help_text(send_usage, {send_options}, send_end),
                                 run_send,
                                 {{"", send_options}}};
    return command;
}

} // namespace tarvek::cli
