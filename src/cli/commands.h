#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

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

struct Command {
    std::string_view name;
    std::string_view summary;
    std::string_view help;
    int (*run)(std::vector<std::string> args, Io io);
};

const std::vector<Command>& commands();

// Runs a whole command line (without the program name); what main() calls.
int run_cli(std::vector<std::string> args, Io io);

int run_frame(std::vector<std::string> args, Io io);
int run_send(std::vector<std::string> args, Io io);
int run_decode(std::vector<std::string> args, Io io);
int run_monitor(std::vector<std::string> args, Io io);
int run_ldf(std::vector<std::string> args, Io io);
int run_ldf_format(std::vector<std::string> args, Io io);
int run_ldf_diff(std::vector<std::string> args, Io io);
int run_run(std::vector<std::string> args, Io io);
int run_simulate(std::vector<std::string> args, Io io);
int run_diag(std::vector<std::string> args, Io io);
const std::string& diag_help();
int run_session(std::vector<std::string> args, Io io);
extern const std::string_view session_help;
int run_plot(std::vector<std::string> args, Io io);
int run_export(std::vector<std::string> args, Io io);
int run_convert(std::vector<std::string> args, Io io);
extern const std::string_view convert_help;
int run_stats(std::vector<std::string> args, Io io);
extern const std::string_view stats_help;
int run_replay(std::vector<std::string> args, Io io);
extern const std::string_view replay_help;
int run_check(std::vector<std::string> args, Io io);
extern const std::string_view check_help;

} // namespace tarvek::cli
