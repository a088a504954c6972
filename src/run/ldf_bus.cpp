#include "run/ldf_bus.h"

#include "ldf/ldf.h"
#include "run/ldf_convert.h"
#include "run/sim_tables.h"

namespace tarvek {

namespace {
struct Spec {
    std::string path;
    bool master = false;
    std::string table;
};

Spec split(const std::string& spec) {
    Spec s;
    const auto q = spec.find('?');
    s.path = spec.substr(0, q);
    if (q == std::string::npos) return s;
    const std::string option = spec.substr(q + 1);
    if (option == "master") {
        s.master = true;
    } else if (option.rfind("master=", 0) == 0) {
        s.master = true;
        s.table = option.substr(7);
    }
    return s;
}
} // namespace

bool is_ldf_bus(const std::string& spec) {
    const std::string path = split(spec).path;
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".ldf") == 0;
}

bool load_ldf_bus(const std::string& spec, BusTables& tables, std::vector<std::string>& errors) {
    const Spec s = split(spec);
    const ldf::LDF file(s.path, false);
    if (!file.file_read) {
        errors.push_back(s.path + ": " +
                         (file.errors.empty() ? std::string("cannot read") : file.errors.front()->message));
        return false;
    }
    const RuntimeTables rt = convert_ldf(file);
    if (rt.frames.empty()) {
        errors.push_back(s.path + ": no frame to simulate");
        return false;
    }
    int schedule = 0;
    if (!s.table.empty()) {
        schedule = -1;
        for (std::size_t i = 0; i < rt.schedules.size(); ++i)
            if (rt.schedules[i].name == s.table) schedule = static_cast<int>(i);
        if (schedule < 0) {
            errors.push_back(s.path + ": no schedule table '" + s.table + "'");
            return false;
        }
    }
    tables = bus_tables_from(rt, s.master, schedule);
    return true;
}

} // namespace tarvek
