#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/profile.h"
#include "lin/port_settings.h"
#include "lin/transceiver_lin.h"

namespace tarvek {

// What the dialogs need of the main window: its transceiver, a way to replace it, a way to
// build one with the program's device opener, clock and message sink, and the profile.
class TransceiverHost {
  public:
    virtual ~TransceiverHost() = default;

    // Null only while the port is being replaced, or when none could be built.
    virtual CTransceiver_Lin* transceiver() = 0;
    // Destroys the current transceiver (its thread ended, its port closed) before taking
    // the new one, which may be null.
    virtual void set_transceiver(std::unique_ptr<CTransceiver_Lin> transceiver) = 0;
    virtual std::unique_ptr<CTransceiver_Lin> make_transceiver(const PortSettings& settings) = 0;
    // The same, telling `sink` instead (a dialog that shows the failure itself); a host
    // without a sink of its own to give tells its usual one.
    virtual std::unique_ptr<CTransceiver_Lin> make_transceiver_telling(const PortSettings& settings,
                                                                       MessageSink sink) {
        (void)sink;
        return make_transceiver(settings);
    }
    // Where the host's transceivers tell what happens to their port; empty: nowhere.
    virtual MessageSink message_sink() { return {}; }
    // The settings the main window builds its own transceiver from (to restore it).
    virtual const PortSettings& main_settings() const = 0;
    virtual Profile& profile() = 0;

    // The ports open now (port number 1..6 and its name "COM2"), the main one first.
    struct OpenPort {
        std::uint8_t number;
        std::string name;
    };
    virtual std::vector<OpenPort> open_ports() {
        return {{main_settings().port_number, main_settings().port_name}};
    }
    // The transceiver of one open port; null when that port is not open.
    virtual CTransceiver_Lin* transceiver_on(std::uint8_t port) {
        return port == main_settings().port_number ? transceiver() : nullptr;
    }
    // Replaces one port's transceiver (a run reopening at the file's speed); the main port's as
    // set_transceiver does.
    virtual void set_transceiver_on(std::uint8_t port, std::unique_ptr<CTransceiver_Lin> t) {
        if (port == main_settings().port_number) set_transceiver(std::move(t));
    }
};

} // namespace tarvek
