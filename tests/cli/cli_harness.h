#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace tarvek::cli {

struct CliResult {
    int code;
    std::string out;
    std::string err;
};

inline CliResult run(std::vector<std::string> args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = run_cli(std::move(args), {in, out, err});
    return {code, out.str(), err.str()};
}

} // namespace tarvek::cli
