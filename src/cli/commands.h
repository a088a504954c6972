#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace tarvek::cli {

// Exit codes: 0 success, 1 the input has errors, 2 the command could not run.
inline constexpr int exit_ok = 0;
inline constexpr int exit_input_errors = 1;
inline constexpr int exit_cannot_run = 2;

struct Io {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// A form of a command line: a subcommand ("format" of ldf) with the options it takes.
struct CommandForm {
    std::string_view subcommand; // empty for the command itself
    OptionTable options;
};

struct Command {
    std::string_view name;
    std::string_view summary;
    std::string help;
    int (*run)(std::vector<std::string> args, Io io);
    std::vector<CommandForm> forms; // the option table of each form of its command line
};

const std::vector<Command>& commands();

// Runs a whole command line (without the program name); what main() calls.
int run_cli(std::vector<std::string> args, Io io);

// Each command, defined in its own file with its options and help.
const Command& frame_command();
const Command& send_command();
const Command& decode_command();
const Command& monitor_command();
const Command& ldf_command();
const Command& run_command();
const Command& simulate_command();
const Command& diag_command();
const Command& plot_command();
const Command& export_command();
const Command& convert_command();
const Command& session_command();
const Command& stats_command();
const Command& replay_command();
const Command& check_command();

// The ldf subcommands that write or compare files, and their options.
int run_ldf_format(std::vector<std::string> args, Io io);
int run_ldf_diff(std::vector<std::string> args, Io io);
extern const OptionTable ldf_format_options;
extern const OptionTable ldf_diff_options;

} // namespace tarvek::cli
