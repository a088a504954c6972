/*
 * Keeps a separate decoding for some ports and falls back to the caller's main decoding for the
 * rest. The main one is only ever passed in, so take and clear do not touch it and the caller has
 * to feed and empty it itself.
 */
#include "monitor/port_decodings.h"

namespace tarvek {

void PortDecodings::open(std::uint8_t port, std::unique_ptr<RuntimeTables> tables, std::string path,
                         const LogStore& log) {
    auto decoding = std::make_unique<MonitorDecoding>(port);
    decoding->set_tables(std::move(tables), std::move(path), log);
    // Replaces and destroys an earlier decoding of the port, so pointers from own() and references
    // from for_port() to it end here.
    ports_[port] = std::move(decoding);
}

const MonitorDecoding& PortDecodings::for_port(std::uint8_t port,
                                               const MonitorDecoding& main) const {
    const auto it = ports_.find(port);
    return it == ports_.end() ? main : *it->second;
}

MonitorDecoding* PortDecodings::own(std::uint8_t port) {
    const auto it = ports_.find(port);
    return it == ports_.end() ? nullptr : it->second.get();
}

bool PortDecodings::any_file(const MonitorDecoding& main) const {
    if (main.has_file()) return true;
    for (const auto& [port, decoding] : ports_)
        if (decoding->has_file()) return true;
    return false;
}

std::vector<std::uint8_t> PortDecodings::ports() const {
    std::vector<std::uint8_t> out;
    for (const auto& [port, decoding] : ports_)
        out.push_back(port);
    return out;
}

void PortDecodings::take(std::span<const TraceEntry> batch, const LogStore& log) {
    // Every decoding gets the whole batch and picks out its port's entries.
    for (auto& [port, decoding] : ports_)
        decoding->take(batch, log);
}

void PortDecodings::clear() {
    // The ports keep their decodings and only the contents go; close_all() is what removes them.
    for (auto& [port, decoding] : ports_)
        decoding->clear();
}

} // namespace tarvek
