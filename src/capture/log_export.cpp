/*
 * Saves a trace log to a file in the format its path asks for. export_path() settles the name
 * first. write_log() then hands that path to make_record_writer(), feeds the resulting writer one
 * row after another and closes with finish(), whose answer decides between success and an error
 * text.
 */
#include "capture/log_export.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "capture/record_writer.h"
#include "capture/whole_file.h"

namespace tarvek {

namespace {
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
bool ends_with(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
} // namespace

std::string export_path(const std::string& path, ExportType chosen) {
    const std::string name = lower(path);
    // The lowercase copy serves the comparison alone: "Run.PCAP" comes back as it was typed, while
    // "run.txt" becomes "run.txt.csv".
    for (const char* known : {".csv", ".pcapng", ".pcap"})
        if (ends_with(name, known)) return path;
    return path + (chosen == ExportType::pcapng ? ".pcapng" : ".csv");
}

bool write_log(const LogStore& log, std::optional<std::int64_t> start_unix_us,
               const std::string& path, std::string& error,
               const std::vector<std::string>& interface_names) {
    // Written whole: a failed or interrupted save leaves the file that was there.
    auto writer = open_whole_file_writer(path, error, [&](std::FILE* file) {
        return make_record_writer(file, path, start_unix_us, interface_names);
    });
    if (!writer) return false;
    for (std::size_t row = 0; row < log.size(); ++row) {
        // A refused row ends the loop without a message; finish() below still has to be called.
        if (!writer->write_entry(log.entry(row), log.seconds(row))) break;
    }
    if (!writer->finish()) {
        const int reason = writer->error_number();
        // With no error number kept, EIO stands in, so the message does not report success.
        error = "cannot write '" + path + "': " + std::strerror(reason != 0 ? reason : EIO);
        return false;
    }
    return true;
}

} // namespace tarvek
