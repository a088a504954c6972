/*
 * Routes log entries to one conformance check per bus and passes the findings on with the port of
 * that bus. A bus added without a port binds itself to the port of the first entry it gets and
 * counts entries of other ports instead of checking them.
 */
#include "monitor/port_checks.h"

#include <algorithm>

namespace tarvek {

void PortChecks::add_bus(std::optional<std::uint8_t> port, const RuntimeTables& tables,
                         CheckRules rules, CheckOptions options) {
    Bus bus{port, &tables, nullptr};
    // The callback holds this, so the object must stay where it is once a bus was added.
    bus.check = std::make_unique<ConformanceCheck>(
        tables, std::move(rules), options,
        [this, port](const Finding& finding) { emit_(port, finding); });
    buses_.push_back(std::move(bus));
}

const PortChecks::Bus* PortChecks::bus_of(std::uint8_t port) const {
    const auto it = std::find_if(buses_.begin(), buses_.end(),
                                 [port](const Bus& bus) { return !bus.port || *bus.port == port; });
    return it == buses_.end() ? nullptr : &*it;
}

void PortChecks::add(const TraceEntry& entry) {
    const Bus* bus = bus_of(entry.record.port);
    if (!bus) return;
    if (!bus->port) {
        if (!single_port_) single_port_ = entry.record.port;
        if (*single_port_ != entry.record.port) {
            ++left_out_;
            return;
        }
    }
    bus->check->add(entry);
}

void PortChecks::finish() {
    for (Bus& bus : buses_)
        bus.check->finish();
}

} // namespace tarvek
