/*
 * Picks a command by the first argument, runs it and turns the outcome into the exit code.
 * run_cli() puts a filtering buffer in front of the error stream, run_line() answers help requests
 * or finds the command, and run_guarded() maps its exceptions to a message and exit 2. The output
 * stream is checked last, so a failed write overrides the command's own result.
 */
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <system_error>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/fd_output.h"
#include "cli/terminal_text.h"

namespace tarvek::cli {

// The table is built on the first call, and its order is the order of the overview and of the name
// lookups.
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        frame_command(), send_command(),   decode_command(),   monitor_command(),
        ldf_command(),   run_command(),    simulate_command(), diag_command(),
        plot_command(),  export_command(), convert_command(),  session_command(),
        stats_command(), replay_command(), check_command(),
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
        // Pads the name to ten columns: "check" gets five spaces. The cap at 9 keeps the
        // subtraction from wrapping and leaves at least one space after a long name.
        out << "  " << c.name << std::string(10 - std::min<std::size_t>(c.name.size(), 9), ' ')
            << c.summary << '\n';
    }
    out << "\n'tarvek-cli COMMAND --help' explains a command with examples.\n";
}
} // namespace

namespace {
// Runs one command behind the barrier that turns what the system refused (memory, a file, a
// thread) into a line and exit 2 instead of an abort.
int run_guarded(const Command& c, std::vector<std::string> args, Io io) {
    // Help is looked for before the command parses anything, so it wins over bad arguments, and
    // also when it stands where an option's value would.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            io.out << c.help << '\n';
            return exit_ok;
        }
    }
    const std::string name = "tarvek-cli " + std::string(c.name) + ": ";
    try {
        return c.run(std::move(args), io);
    } catch (const UsageError& e) {
        io.err << name << e.message << '\n';
    } catch (const std::bad_alloc&) {
        io.err << name << "out of memory\n";
    } catch (const std::filesystem::filesystem_error& e) {
        // filesystem_error derives from system_error, so its handler must come before the general
        // one to be reached.
        io.err << name << e.what() << '\n';
    } catch (const std::system_error& e) {
        io.err << name << e.what() << '\n';
    }
    return exit_cannot_run;
}

int run_line(std::vector<std::string> args, Io io) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        // "help check" prints that command's help; a name not in the table falls through to the
        // overview.
        if (args.size() >= 2) {
            for (const Command& c : commands())
                if (c.name == args[1]) {
                    io.out << c.help << '\n';
                    return exit_ok;
                }
        }
        // An empty command line is an error, so the overview goes to the error stream with exit 2;
        // help that was asked for goes to the output with exit 0.
        print_overview(args.empty() ? io.err : io.out);
        return args.empty() ? exit_cannot_run : exit_ok;
    }
    for (const Command& c : commands()) {
        if (c.name != args[0]) continue;
        args.erase(args.begin());
        return run_guarded(c, std::move(args), io);
    }
    io.err << "tarvek-cli: unknown command '" << args[0] << "' (see tarvek-cli --help)\n";
    return exit_cannot_run;
}
} // namespace

int run_cli(std::vector<std::string> args, Io io) {
    PrintableBuf err_buffer(io.err);
    std::ostream err(&err_buffer);
    std::string name;
    // The name is taken now because args is moved away in the call below.
    for (const Command& c : commands())
        if (!args.empty() && c.name == args[0]) name = c.name;
    int code = run_line(std::move(args), {io.in, io.out, err});
    // What could not be written is a failure, whatever the command found.
    io.out.flush();
    // A stream's failure state persists, so this also catches a write that failed in the middle of
    // the command. Only an FdOutput buffer can supply the system's reason; other buffers get the
    // general text.
    if (!io.out) {
        const auto* fd = dynamic_cast<const FdOutput*>(io.out.rdbuf());
        const int error = fd ? fd->error() : 0;
        err << "tarvek-cli" << (name.empty() ? "" : " " + name)
            << ": cannot write the output: " << (error ? std::strerror(error) : "write error")
            << '\n';
        code = exit_cannot_run;
    }
    err.flush();
    return code;
}

} // namespace tarvek::cli
