#include "device/sim_tables.h"

#include <algorithm>
#include <cctype>

#include "cluster/send_buffer.h"

namespace tarvek {

namespace {
std::string lowered(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

bool toggle_name(const std::string& name) {
    const std::string n = lowered(name);
    return n.find("toggle") != std::string::npos || n.find("blink") != std::string::npos;
}

bool counter_name(const std::string& original) {
    const std::string name = lowered(original);
    for (const char* word : {"counter", "cnt", "alive"})
        if (name.find(word) != std::string::npos) return true;
    return false;
}
} // namespace

BusTables bus_tables_from(const RuntimeTables& tables, bool with_master, int schedule) {
    BusTables bus;
    bus.baud_rate = tables.baud_rate(); // a port at another rate reads garbage, as on a real bus
    const auto values = initial_values(tables);
    for (const RtFrame& frame : tables.frames) {
        if (frame.id > 59) continue; // the diagnostic frames answer only on request
        if (!frame.slave_published && !with_master) continue;
        const int length = std::clamp(expected_response_length(frame), 1, 8);
        const auto data = frame_data(tables, frame, values);
        SimSlave slave;
        slave.id = static_cast<std::uint8_t>(frame.id);
        slave.data.assign(data.begin(), data.begin() + length);
        slave.enhanced = frame.checksum_model == ChecksumModel::enhanced;
        for (const RtPlacement& p : frame.signals) {
            const RtSignal& s = tables.signals[static_cast<std::size_t>(p.signal)];
            if (!slave.counter && s.size == 8 && p.offset % 8 == 0 && counter_name(s.name))
                slave.counter = static_cast<std::uint8_t>(p.offset / 8);
            // A one-bit toggle or blink signal flips once a second at a 50 ms cycle, so a
            // monitor or a plot shows a slave signal that changes.
            if (s.size == 1 && toggle_name(s.name) && p.offset / 8 < slave.data.size())
                bus.toggles.push_back({bus.slaves.size(), static_cast<std::uint8_t>(p.offset / 8),
                                       static_cast<std::uint8_t>(1u << (p.offset % 8)), 20});
        }
        bus.slaves.push_back(std::move(slave));
    }
    if (with_master && schedule >= 0 &&
        static_cast<std::size_t>(schedule) < tables.schedules.size()) {
        for (const RtEntry& e : tables.schedules[static_cast<std::size_t>(schedule)].entries) {
            if (e.frame < 0) continue;
            bus.schedule.push_back(
                {static_cast<std::uint8_t>(tables.frames[static_cast<std::size_t>(e.frame)].id),
                 static_cast<std::uint32_t>(e.delay_ms) * 1000u});
            if (e.fixed_data) bus.schedule.back().data.assign(e.data.begin(), e.data.end());
        }
    }
    return bus;
}

} // namespace tarvek
