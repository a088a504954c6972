#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "cluster/runtime_tables.h"
#include "lin/trace_entry.h"
#include "monitor/conformance_check.h"

namespace tarvek {

// The checks of the buses in one log: each bus's entries (frames and sleeps alike, by the
// port they carry) go to the check against that bus's own file alone, so one bus's frames
// never fall into another's schedule. A log of one bus has a single check that takes every
// entry of one port: the port of the first entry it sees (a capture of several buses opened
// in a window of one port is checked on its first bus, as `tarvek-cli check` does; the other
// buses' entries are counted as left out, never mixed into its schedule).
class PortChecks {
  public:
    // The port a finding was seen on; none for the check of a single bus.
    using Emit = std::function<void(std::optional<std::uint8_t> port, const Finding& finding)>;
    explicit PortChecks(Emit emit) : emit_(std::move(emit)) {}

    // Checks `port`'s entries (none: the first entry's port) against `tables`, which must
    // outlive this.
    void add_bus(std::optional<std::uint8_t> port, const RuntimeTables& tables, CheckRules rules,
                 CheckOptions options);
    bool empty() const { return buses_.empty(); }

    void add(const TraceEntry& entry);
    void finish();

    struct Bus {
        std::optional<std::uint8_t> port;
        const RuntimeTables* tables = nullptr;
        std::unique_ptr<ConformanceCheck> check;
    };
    const std::vector<Bus>& buses() const { return buses_; }
    // The bus whose check reads `port`'s entries; null when none does.
    const Bus* bus_of(std::uint8_t port) const;
    // The port a single bus's check took from its first entry, and the entries of other
    // ports it left out since.
    std::optional<std::uint8_t> single_port() const { return single_port_; }
    std::uint64_t left_out() const { return left_out_; }

  private:
    Emit emit_;
    std::vector<Bus> buses_;
    std::optional<std::uint8_t> single_port_;
    std::uint64_t left_out_ = 0;
};

} // namespace tarvek
