#pragma once

#include <atomic>
#include <csignal>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lin/port_settings.h"
#include "lin/transceiver_lin.h"
#include "serial/clock.h"
#include "serial/device.h"
#include "serial/message_sink.h"

namespace tarvek::cli {

// A DEVICE argument: "COM1".."COM6" stands for that port and its default device; any other
// device text (a tty path, "virtual", "virtual:FILE") is the device itself, on port COM1.
// Throws UsageError with the reason for a text that names no device.
PortSettings port_settings_for(const std::string& device);

// The ports of a live command's DEVICE arguments, each with the settings of `base`: one
// device keeps the port its text names; several are ports 1, 2, ... in their order.
std::vector<PortSettings> live_port_settings(const std::vector<std::string>& devices,
                                             const PortSettings& base);

// The pcapng interface names of those ports: interface N - 1 is port N's, named by its device
// text (one device on COM3 names the third).
std::vector<std::string> port_interface_names(const std::vector<PortSettings>& ports,
                                              const std::vector<std::string>& devices);

// The description file of each of `ports` ports from the --ldf values: "FILE" for every port,
// "N=FILE" for port N (before any file for every port); empty for a port without one. A text
// before '=' that is not a number is part of the file's name. Throws UsageError.
std::vector<std::string> ldf_paths(const std::vector<std::string>& values, std::size_t ports);

// Messages can come from the receive thread (a lost device); they wait here until the
// command's own thread prints them after the records that came before.
class PendingMessages {
  public:
    MessageSink sink();
    void print(std::ostream& err);

  private:
    std::mutex mutex_;
    std::vector<std::string> pending_;
};

// A transceiver on the standard opener whose messages go to `messages`; null (with the reasons
// in `messages`) when the port will not open. A command with a description file gives its
// frame lengths (frame_lengths() of its tables), so that its records are monitor --ldf's.
std::unique_ptr<CTransceiver_Lin> open_transceiver(const PortSettings& settings,
                                                   PendingMessages& messages,
                                                   const FrameLengths& lengths = {});

// SIGINT, SIGTERM and SIGHUP (a closed terminal) set a flag for the life of the object, so that
// recordings are closed complete; the old handlers come back after. A SIGHUP that was ignored
// (nohup) stays ignored.
class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    bool requested() const;

  private:
    struct sigaction old_int_ {};
    struct sigaction old_term_ {};
    struct sigaction old_hup_ {};
};

} // namespace tarvek::cli
