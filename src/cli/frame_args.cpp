#include "cli/frame_args.h"

#include "cli/args.h"

namespace tarvek::cli {

int fixed_frame_count(bool wakeup, bool testframe, bool sleep) {
    const int count = int{wakeup} + int{testframe} + int{sleep};
    if (count > 1) throw UsageError{"one of --wakeup, --testframe and --sleep"};
    return count;
}

DataFormat data_format_of(const std::optional<std::string>& name) {
    if (!name) return DataFormat::hex_byte;
    const std::optional<DataFormat> format = data_format_from_name(*name);
    if (!format) throw UsageError{"--format must be hex, byte or int: " + *name};
    return *format;
}

} // namespace tarvek::cli
