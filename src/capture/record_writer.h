#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lin/lin_frame_record.h"
#include "lin/trace_entry.h"

namespace tarvek {

// Writes trace records to a file as they come: the log's Save As, the command line's
// recording and the conversion of captures share it.
class RecordWriter {
  public:
    virtual ~RecordWriter();
    // An entry of the receive path or of a capture: its record with what the record's bytes
    // cannot hold (the frame's timing), or a bus event. `seconds` is its time relative to the
    // first record (the log view's time). Every writer has a form for every kind of entry.
    virtual bool write_entry(const TraceEntry& entry, double seconds) = 0;
    // A record alone, without timing: what the log holds.
    bool write(const LinFrameRecord& record, double seconds);
    // Hands every entry written so far to the file, each whole: a recording calls it after
    // each batch, so a killed process leaves a file that ends after a whole entry. False once
    // a write failed. A writer whose file appears only when finished has nothing to hand on.
    virtual bool flush() { return true; }
    // Flushes and closes; false when the file could not be written completely.
    virtual bool finish() = 0;
    // The system's reason (errno) of the first write or close that failed; 0 for none.
    virtual int error_number() const { return 0; }
};

// The part every file writer shares: the open file, a write that remembers a failure, and
// the close that reports it. Writes are gathered and handed to the file in whole entries
// only (the file itself is unbuffered), so the file never ends inside one.
class FileRecordWriter : public RecordWriter {
  public:
    bool flush() override;
    bool finish() override;
    int error_number() const override { return errno_; }

  protected:
    // Takes ownership of an open file, before anything was written to it.
    explicit FileRecordWriter(std::FILE* file);
    ~FileRecordWriter() override;
    // One whole entry (a line, a block): kept until a flush or until enough has gathered.
    bool put(const void* data, std::size_t size);

  private:
    void failed();

    std::FILE* file_;
    std::vector<unsigned char> pending_;
    std::size_t unsynced_ = 0; // bytes written since the disk was last asked to take them
    bool ok_ = true;
    int errno_ = 0;
};

// Asks the system to start putting a long file on the disk every few MB as it is written
// (`unsynced` counts the bytes written since the last time), so that the sync at its close
// has little left to wait for. A hint only: a pipe has nothing to start.
void start_writeback(std::FILE* file, std::size_t& unsynced);

// Opens `path` for writing: pcapng for ".pcapng" and ".pcap", CSV for anything else. On
// failure returns null with the reason in `error`.
std::unique_ptr<RecordWriter> open_record_writer(const std::string& path, std::string& error);

// The writer open_record_writer chooses for `path`, on an open stream that it then owns.
// `interface_names` name a pcapng file's interfaces, port by port (see PcapngWriter).
std::unique_ptr<RecordWriter>
make_record_writer(std::FILE* file, const std::string& path,
                   std::optional<std::int64_t> start_unix_us,
                   const std::vector<std::string>& interface_names = {});

// The same, with the wall-clock time of the first record (microseconds since 1970) for the
// pcapng time stamps; without it the time the file was opened is used.
std::unique_ptr<RecordWriter>
open_record_writer(const std::string& path, std::string& error,
                   std::optional<std::int64_t> start_unix_us,
                   const std::vector<std::string>& interface_names = {});

} // namespace tarvek
