#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "monitor/log_store.h"

namespace tarvek {

enum class ExportType { csv, pcapng };

// The file name a Save As writes to: a name that already ends in .csv, .pcapng or .pcap
// keeps it (the writer goes by it); any other gets the extension of the chosen type.
std::string export_path(const std::string& path, ExportType chosen);

// Writes every row of the log, with its time relative to the first row; `start_unix_us` is
// the wall-clock time of that first row; `interface_names` name a pcapng file's interfaces,
// port by port. False with the reason in `error` on failure.
bool write_log(const LogStore& log, std::optional<std::int64_t> start_unix_us,
               const std::string& path, std::string& error,
               const std::vector<std::string>& interface_names = {});

} // namespace tarvek
