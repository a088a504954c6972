#include <iostream>

#include "cli/commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return tarvek::cli::run_cli(std::move(args), {std::cin, std::cout, std::cerr});
}
