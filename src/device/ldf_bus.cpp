#include "device/ldf_bus.h"

#include "cluster/ldf_convert.h"
#include "device/diag_sim_tables.h"
#include "device/sim_tables.h"
#include "ldf/ldf.h"

namespace tarvek {

bool load_ldf_bus(const DeviceName& named, BusTables& tables, std::vector<std::string>& errors) {
    const ldf::LDF file(named.path, false);
    if (!file.file_read) {
        errors.push_back(named.path + ": " +
                         (file.errors.empty() ? std::string("cannot read")
                                              : std::string(file.errors.front()->message())));
        return false;
    }
    if (file.frames.empty()) {
        // Garbage reads as a file without entries; its errors say why.
        for (const auto& e : file.errors)
            if (!e->is_hint())
                errors.push_back(named.path + (e->line ? ":" + std::to_string(e->line) : "") +
                                 ": error: " + std::string(e->message()));
        errors.push_back(named.path + ": no frame to simulate");
        return false;
    }
    const RuntimeTables rt = convert_ldf(file);
    int schedule = 0;
    if (!named.schedule.empty()) {
        schedule = -1;
        for (std::size_t i = 0; i < rt.schedules.size(); ++i)
            if (rt.schedules[i].name == named.schedule) schedule = static_cast<int>(i);
        if (schedule < 0) {
            errors.push_back(named.path + ": no schedule table '" + named.schedule + "'");
            return false;
        }
    }
    tables = bus_tables_from(rt, named.master, schedule);
    add_diag_nodes(file, tables);
    return true;
}

PortSettings run_port_settings(const PortSettings& main, std::uint32_t baud_rate) {
    PortSettings run = main;
    run.baud_rate = baud_rate;
    if (const ParsedDevice parsed = parse_device_text(run.device);
        parsed.named && parsed.named->kind == DeviceKind::ldf_bus && parsed.named->master) {
        DeviceName slaves_only = *parsed.named;
        slaves_only.master = false;
        slaves_only.schedule.clear();
        run.device = device_text(slaves_only);
    }
    return run;
}

} // namespace tarvek
