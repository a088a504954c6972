#include "cli/device_args.h"

#include <ostream>

#include "cli/args.h"
#include "device/device_text.h"
#include "device/open_device.h"
#include "lin/lin_rules.h"

namespace tarvek::cli {

PortSettings port_settings_for(const std::string& device) {
    const ParsedDevice parsed = parse_device_text(device);
    if (!parsed.named) throw UsageError{parsed.error};
    PortSettings settings;
    if (parsed.named->kind == DeviceKind::port) {
        settings.port_name = device;
        settings.port_number = static_cast<std::uint8_t>(parsed.named->port_number);
    } else {
        settings.device = device;
    }
    return settings;
}

std::vector<PortSettings> live_port_settings(const std::vector<std::string>& devices,
                                             const PortSettings& base) {
    std::vector<PortSettings> ports;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const PortSettings named = port_settings_for(devices[i]);
        PortSettings port = base;
        port.port_name = named.port_name;
        port.port_number = named.port_number;
        port.device = named.device;
        if (devices.size() > 1) {
            port.port_number = static_cast<std::uint8_t>(i + 1);
            if (!named.device.empty()) port.port_name = com_port_name(port.port_number);
        }
        ports.push_back(port);
    }
    return ports;
}

std::vector<std::string> port_interface_names(const std::vector<PortSettings>& ports,
                                              const std::vector<std::string>& devices) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < ports.size() && i < devices.size(); ++i) {
        const std::size_t at = ports[i].port_number > 0 ? ports[i].port_number - 1u : 0u;
        if (names.size() <= at) names.resize(at + 1);
        names[at] = devices[i];
    }
    return names;
}

std::vector<std::string> ldf_paths(const std::vector<std::string>& values, std::size_t ports) {
    std::vector<std::string> every;
    std::vector<std::string> own(ports);
    for (const std::string& value : values) {
        const std::size_t eq = value.find('=');
        const bool numbered =
            eq != std::string::npos && eq > 0 && value.find_first_not_of("0123456789") == eq;
        if (!numbered) {
            if (!every.empty()) throw UsageError{"--ldf FILE without a port given twice"};
            every.push_back(value);
            continue;
        }
        const long port =
            parse_c_number_in(value.substr(0, eq), "--ldf PORT", 1, static_cast<long>(ports));
        std::string& slot = own[static_cast<std::size_t>(port - 1)];
        if (!slot.empty()) throw UsageError{"--ldf given twice for port " + std::to_string(port)};
        slot = value.substr(eq + 1);
        if (slot.empty()) throw UsageError{"--ldf " + value + ": no file"};
    }
    for (std::string& slot : own)
        if (slot.empty() && !every.empty()) slot = every[0];
    return own;
}

MessageSink PendingMessages::sink() {
    return [this](std::string_view text) {
        std::lock_guard lock(mutex_);
        pending_.emplace_back(text);
    };
}

void PendingMessages::print(std::ostream& err) {
    std::vector<std::string> texts;
    {
        std::lock_guard lock(mutex_);
        texts.swap(pending_);
    }
    for (const std::string& t : texts)
        err << t << '\n';
}

std::unique_ptr<CTransceiver_Lin> open_transceiver(const PortSettings& settings,
                                                   PendingMessages& messages,
                                                   const FrameLengths& lengths) {
    TransceiverEnvironment env;
    env.opener = standard_device_opener();
    env.sink = messages.sink();
    env.frame_lengths = lengths;
    auto transceiver = std::make_unique<CTransceiver_Lin>(settings, env);
    if (!transceiver->port_open()) return nullptr;
    return transceiver;
}

namespace {
// A lock-free atomic is safe to store from a signal handler.
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
extern "C" void on_stop_signal(int) {
    stop_requested.store(true);
}
} // namespace

StopSignals::StopSignals() {
    stop_requested.store(false);
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_int_);
    sigaction(SIGTERM, &action, &old_term_);
    sigaction(SIGHUP, nullptr, &old_hup_);
    if (old_hup_.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
    sigaction(SIGHUP, &old_hup_, nullptr);
}

bool StopSignals::requested() const {
    return stop_requested.load();
}

} // namespace tarvek::cli
