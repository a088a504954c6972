#include "cli/device_args.h"

#include <ostream>

#include "cli/args.h"
#include "device/device_text.h"
#include "device/open_device.h"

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
                                                   PendingMessages& messages) {
    TransceiverEnvironment env;
    env.opener = standard_device_opener();
    env.sink = messages.sink();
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
