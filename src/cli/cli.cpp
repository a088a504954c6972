#include <iostream>

#include "cli/args.h"
#include "cli/commands.h"

namespace tarvek::cli {

namespace {
constexpr std::string_view frame_help = R"(usage: tarvek-cli frame [--kind 0|1|2] [--break N] [--delimiter N] [--enhanced] ID [BYTE...]
       tarvek-cli frame [--kind 0|1|2] --wakeup

Prints, on one line, the bytes that the transceiver writes for a frame, in lower-case hex.
On interface kind 0 (a plain UART transceiver) the line starts with "brk" for the break
made on the line; kind 1 sends 55 d5 before the header; kind 2 sends the break and
delimiter as header bytes. ID is 0..63, each BYTE 0..255, read as C reads numbers (60, 0x3c).
With data bytes the checksum follows: classic, or enhanced with --enhanced.

  --kind K        interface kind (default 0)
  --break N       break length in bits (default 13; 11..26)
  --delimiter N   break delimiter length in bits (default 1; 1..16, not 10)
  --enhanced      enhanced checksum (over the protected identifier and the data)
  --wakeup        the wake-up byte alone

examples:
  tarvek-cli frame --enhanced 0x10 1 2        prints: brk 55 50 01 02 ac
  tarvek-cli frame 0x3c 0 0 0 0 0 0 0 0       the go-to-sleep command
  tarvek-cli frame --kind 2 0x10              header bytes, then 55 50)";

constexpr std::string_view decode_help = R"(usage: tarvek-cli decode [--timeout MS] [--port N] [FILE]

Reads received bytes, one per line, and prints the trace records that the receive path
makes of them, one JSON object a line. Without FILE (or with -) it reads standard input.

input lines:  TIME_US HEX [break|framing|overrun]     '#' starts a comment
  TIME_US   the time the byte arrived, in microseconds; it drives the time-outs
  HEX       the byte, in hex
  break     the byte came with a break (a 00 with break starts a frame)

output keys: seq, time (seconds since the first byte), port, state, state_text, model,
model_text, header ("00 55 50"), data, checksum (null when the record has none), length.

  --timeout MS    inter-byte time-out (default 200 ms, the main window's)
  --port N        port number written into the records (default 1)

example:
  printf '0 00 break\n520 55\n1040 50\n1560 01\n2080 02\n2600 ac\n' | tarvek-cli decode)";
} // namespace

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"frame", "the bytes the transceiver writes for a frame", frame_help, run_frame},
        {"decode", "received bytes to trace records", decode_help, run_decode},
    };
    return table;
}

namespace {
void print_overview(std::ostream& out) {
    out << "usage: tarvek-cli COMMAND [OPTIONS] [ARGUMENTS]\n\n"
           "Tarvek's command-line side: the LIN core without a window.\n"
           "Exit codes: 0 success, 1 the input has errors, 2 the command could not run.\n\n"
           "commands:\n";
    for (const Command& c : commands()) {
        out << "  " << c.name << std::string(10 - std::min<std::size_t>(c.name.size(), 9), ' ')
            << c.summary << '\n';
    }
    out << "\n'tarvek-cli COMMAND --help' explains a command with examples.\n";
}
} // namespace

int run_cli(std::vector<std::string> args, Io io) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        if (args.size() >= 2) {
            for (const Command& c : commands())
                if (c.name == args[1]) {
                    io.out << c.help << '\n';
                    return exit_ok;
                }
        }
        print_overview(args.empty() ? io.err : io.out);
        return args.empty() ? exit_cannot_run : exit_ok;
    }
    for (const Command& c : commands()) {
        if (c.name != args[0]) continue;
        args.erase(args.begin());
        for (const std::string& a : args) {
            if (a == "--help" || a == "-h") {
                io.out << c.help << '\n';
                return exit_ok;
            }
        }
        try {
            return c.run(std::move(args), io);
        } catch (const UsageError& e) {
            io.err << "tarvek-cli " << c.name << ": " << e.message << '\n';
            return exit_cannot_run;
        }
    }
    io.err << "tarvek-cli: unknown command '" << args[0] << "' (see tarvek-cli --help)\n";
    return exit_cannot_run;
}

} // namespace tarvek::cli
