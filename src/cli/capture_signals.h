#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "cluster/runtime_tables.h"
#include "ldf/ldf.h"
#include "lin/lin_frame_record.h"
#include "lin/trace_entry.h"

namespace tarvek::cli {

// A description file read for decoding captures: the file and its runtime tables. Its
// schedules do not matter here, so a file that could not run still decodes what it can.
struct LoadedLdf {
    std::unique_ptr<ldf::LDF> file;
    RuntimeTables tables;
};
// Null with the reason on `err` when the file cannot be read.
std::unique_ptr<LoadedLdf> load_ldf_for_decoding(const std::string& path, std::ostream& err);

// Reads a capture (any format the capture readers know) and hands each entry, as the
// receive path would have made it (a bus sleep as its event), with its time in seconds from
// the first one. Returns 0 at a clean end, 1 when the capture broke off (the entries before
// the fault were handed out, the fault is on `err`), 2 when it could not be opened.
int for_each_capture_entry(const std::string& path,
                           const std::function<void(const TraceEntry&, double)>& take,
                           std::ostream& err, const char* command);
// The same for the records alone: a bus sleep is no frame and is passed over.
int for_each_capture_record(const std::string& path,
                            const std::function<void(const LinFrameRecord&, double)>& take,
                            std::ostream& err, const char* command);

} // namespace tarvek::cli
