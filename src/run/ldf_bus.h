#pragma once

#include <string>
#include <vector>

#include "sim/bus_tables.h"

namespace tarvek {

// Builds the tables of a virtual bus from a description file, for the device names
// "virtual:PATH.ldf" (simulated slaves answer every frame a slave publishes) and
// "virtual:PATH.ldf?master" or "?master=TABLE" (a simulated master also runs the file's
// first schedule table, or the one named, so a monitor sees a live cluster).
// `spec` is the part behind "virtual:". False with the reasons in `errors` when the file
// cannot be read or its tables are refused.
bool load_ldf_bus(const std::string& spec, BusTables& tables, std::vector<std::string>& errors);

// Whether a "virtual:..." part names a description file.
bool is_ldf_bus(const std::string& spec);

} // namespace tarvek
