#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvek {

// The command line of the tarvek program.
struct AppOptions {
    std::optional<std::string> profile; // --profile FILE
    bool demo = false;                  // --demo: own profile, COM1 on the virtual bus
    std::optional<std::string> ldf;     // --ldf FILE: the monitor reads the bus through it
    std::optional<std::string> capture; // --capture FILE: shown offline, no bus connected
    bool help = false;
    std::string error; // set when the command line is not understood
};

// Takes the arguments after the program name; options Qt itself takes (-style, ...) are
// removed from them by QApplication before.
AppOptions parse_app_options(const std::vector<std::string>& args);

inline constexpr const char* app_usage =
    "usage: tarvek [--profile FILE] [--demo] [--ldf FILE] [--capture FILE]\n"
    "  --profile FILE  the settings file (default $XDG_CONFIG_HOME/tarvek/tarvek.ini)\n"
    "  --demo          start on a profile of its own with COM1 on the virtual bus\n"
    "  --ldf FILE      decode the monitored frames through this description file\n"
    "  --capture FILE  open this capture offline (pcapng, CSV, JSON lines, ASC) instead of the "
    "bus\n";

} // namespace tarvek
