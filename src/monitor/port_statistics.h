#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "monitor/bus_statistics.h"

namespace tarvek {

// The figures of a trace of several buses: one BusStatistics per port, each from the records
// of its port alone (a period or a bus load across two buses means nothing). The tables, the
// same for every port, must outlive the object.
class PortStatistics {
  public:
    explicit PortStatistics(const RuntimeTables& tables) : tables_(tables) {}

    void add(const TraceEntry& entry, double seconds);
    // The ports seen, in ascending order.
    std::vector<std::uint8_t> ports() const;
    // Null for a port that brought no entry.
    const BusStatistics* port(std::uint8_t number) const;

  private:
    const RuntimeTables& tables_;
    std::map<std::uint8_t, std::unique_ptr<BusStatistics>> ports_;
};

} // namespace tarvek
