#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/record_writer.h"
#include "lin/trace_entry.h"

// File > "Record...": writes every entry as it comes (before any view filter), bus sleeps
// and frame timing included, pcapng or CSV by the file name, with the time relative to the
// first entry written, as `tarvek-cli monitor --pcap/--csv` does. Plain C++: the window only
// starts and stops it.
class Recorder {
  public:
    explicit Recorder(std::int64_t frequency) : frequency_(frequency > 0 ? frequency : 1) {}
    ~Recorder() { stop(); }

    // False with the reason in `error` when the file cannot be opened. `interface_names`
    // name a pcapng file's interfaces, one per port (interface N - 1 for port N).
    bool start(const std::string& path, std::string& error,
               const std::vector<std::string>& interface_names = {});
    // Writes a batch; false once a write failed (the recording is then stopped and its
    // file closed, the reason in error()).
    bool write(std::span<const tarvek::TraceEntry> batch);
    // Closes the file complete; false when it could not be written completely.
    bool stop();

    bool active() const { return writer_ != nullptr; }
    const std::string& path() const { return path_; }
    std::uint64_t written() const { return written_; }
    const std::string& error() const { return error_; }

  private:
    std::int64_t frequency_;
    std::unique_ptr<tarvek::RecordWriter> writer_;
    std::optional<std::int64_t> first_;
    std::string path_;
    std::string error_;
    std::uint64_t written_ = 0;
};
