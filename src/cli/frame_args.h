#pragma once

#include <optional>
#include <string>

#include "sender/master_data.h"

namespace tarvek::cli {

// What frame and send read alike, as the test dialog's buttons and data field take them.

// How many of the fixed frames (--wakeup, --testframe, --sleep) were asked for; more than
// one is a UsageError.
int fixed_frame_count(bool wakeup, bool testframe, bool sleep);

// The --format of --data: hex when not given. Throws UsageError for another name.
DataFormat data_format_of(const std::optional<std::string>& name);

} // namespace tarvek::cli
