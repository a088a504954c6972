#include "cli/device_args.h"

#include <cstring>
#include <ostream>

#include "serial/port_names.h"
#include "sim/open_device.h"

namespace tarvek::cli {

PortSettings port_settings_for(const std::string& device) {
    PortSettings settings;
    if (const int port = port_number_of(device); port > 0) {
        settings.port_name = device;
        settings.port_number = static_cast<std::uint8_t>(port);
    } else {
        settings.device = device;
    }
    return settings;
}

std::unique_ptr<CTransceiver_Lin> open_transceiver(const PortSettings& settings, Io io,
                                                   bool& failed) {
    OpenFailure failure;
    bool opened = false;
    TransceiverEnvironment env;
    env.sink = [io](std::string_view text) { io.err << text << '\n'; };
    env.opener = [&](const DeviceRequest& request, const MessageSink& sink) {
        auto device = open_standard_device(request, sink, SteadyClock::instance(), failure);
        opened = device != nullptr;
        return device;
    };
    auto transceiver = std::make_unique<CTransceiver_Lin>(settings, env);
    failed = !opened;
    if (failed) {
        if (!failure.path.empty() || failure.error_number)
            io.err << (failure.path.empty() ? settings.device : failure.path) << ": "
                   << (failure.error_number ? std::strerror(failure.error_number) : "cannot open")
                   << '\n';
        return nullptr;
    }
    return transceiver;
}

} // namespace tarvek::cli
