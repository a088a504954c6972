#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "capture/capture_reader.h"
#include "cluster/runtime_tables.h"
#include "ldf/ldf.h"
#include "lin/lin_frame_record.h"
#include "lin/trace_entry.h"

namespace tarvek::cli {

// The capture format that an option (--from, --to) names; UsageError for a name that no
// reader knows.
CaptureFormat named_capture_format(const std::string& name, std::string_view option);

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

// The one bus a command takes of a capture of several: the port given (--port N), else the
// port of the first record; the records of the other ports are counted and told at the end.
class PortChoice {
  public:
    explicit PortChoice(std::optional<std::uint8_t> port) : port_(port) {}
    // True for a record of the chosen bus.
    bool takes(std::uint8_t port);
    // "N records of other ports were left out ...", when there were any.
    void tell(std::string_view command, std::ostream& err) const;
    std::uint64_t others() const { return others_; }

  private:
    std::optional<std::uint8_t> port_;
    std::uint64_t others_ = 0;
};

// What the commands that take one bus say of the records of the other ports they left out.
void tell_other_ports(std::string_view command, std::uint64_t others, std::ostream& err);

} // namespace tarvek::cli
