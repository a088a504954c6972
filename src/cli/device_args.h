#pragma once

#include <memory>
#include <string>

#include "cli/commands.h"
#include "lin/port_settings.h"
#include "lin/transceiver_lin.h"

namespace tarvek::cli {

// A DEVICE argument: "COM1".."COM6" stands for that port and its default device; anything
// else (a tty path, "virtual", "virtual:PATH") is the device itself, on port COM1.
PortSettings port_settings_for(const std::string& device);

// A transceiver on the standard opener. When the port will not open, the message goes to
// stderr with the device path and the system's reason on the next line, `failed` is set and
// null returned.
std::unique_ptr<CTransceiver_Lin> open_transceiver(const PortSettings& settings, Io io,
                                                   bool& failed);

} // namespace tarvek::cli
