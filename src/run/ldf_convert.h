#pragma once

#include "ldf/ldf.h"
#include "run/runtime_tables.h"

namespace tarvek {

// Converts a read description file into runtime tables. Every problem is a text in
// `schedule_errors` and sets its bit in `error_bits` (see rt_error); the tables hold what
// could be converted.
RuntimeTables convert_ldf(const ldf::LDF& file);

} // namespace tarvek
