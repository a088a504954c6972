#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "monitor/monitor_decoding.h"

namespace tarvek {

// The decodings of the ports open beside the main one: each reads its port's frames through
// the description file of that port (or none) and counts that port's figures alone. The main
// port's decoding stays the window's own; every port without one here is read through it.
class PortDecodings {
  public:
    // Gives `port` a decoding of its own, with `tables` read from `path` (null: no file), and
    // counts what `log` holds of that port.
    void open(std::uint8_t port, std::unique_ptr<RuntimeTables> tables, std::string path,
              const LogStore& log);
    // The port is read through the main decoding again.
    void close(std::uint8_t port) { ports_.erase(port); }
    void close_all() { ports_.clear(); }

    // The decoding that reads `port`: its own, else `main`.
    const MonitorDecoding& for_port(std::uint8_t port, const MonitorDecoding& main) const;
    // Null when the port has none of its own.
    MonitorDecoding* own(std::uint8_t port);
    // Some port (the main one included) reads its frames through a file.
    bool any_file(const MonitorDecoding& main) const;
    // The ports with a decoding of their own, ascending.
    std::vector<std::uint8_t> ports() const;

    // Each port counts its own entries of the batch (see MonitorDecoding::take).
    void take(std::span<const TraceEntry> batch, const LogStore& log);
    void clear();

  private:
    std::map<std::uint8_t, std::unique_ptr<MonitorDecoding>> ports_;
};

} // namespace tarvek
