#include "monitor/port_statistics.h"

namespace tarvek {

void PortStatistics::add(const TraceEntry& entry, double seconds) {
    std::unique_ptr<BusStatistics>& stats = ports_[entry.record.port];
    if (!stats) stats = std::make_unique<BusStatistics>(tables_);
    stats->add(entry, seconds);
}

std::vector<std::uint8_t> PortStatistics::ports() const {
    std::vector<std::uint8_t> out;
    for (const auto& [number, stats] : ports_)
        out.push_back(number);
    return out;
}

const BusStatistics* PortStatistics::port(std::uint8_t number) const {
    const auto it = ports_.find(number);
    return it == ports_.end() ? nullptr : it->second.get();
}

} // namespace tarvek
