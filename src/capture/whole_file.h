#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "capture/record_writer.h"

namespace tarvek {

// A file that is written whole or not at all: the bytes go to a hidden temporary file in the
// target's folder, which commit() renames over the target once everything is on disk. A
// failure, a dropped object, SIGINT, SIGTERM or SIGHUP remove the temporary and leave the
// target as it was, so an interrupted write never leaves a file that reads back as complete.
// A target that exists and is no regular file (a pipe, /dev/stdout) is written directly.
class WholeFile {
  public:
    WholeFile() = default;
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // False with "cannot write 'PATH': REASON" in `error`.
    bool open(const std::string& path, std::string& error);
    // Hands the stream to a writer that closes it itself; commit() then only syncs and renames.
    std::FILE* release();
    // Writes through the stream, keeping the system's reason of the first failure.
    bool write(const void* data, std::size_t size);
    // Flushes, syncs and closes, then puts the file in place. False with the reason in
    // `error` (and the temporary removed) when any of it failed; `failed_errno` is a failure
    // seen earlier by whoever wrote the released stream (0 for none).
    bool commit(std::string& error, int failed_errno = 0);
    // The system's reason of the failure commit() or write() met; 0 for none.
    int error_number() const { return errno_; }

  private:
    // Removes the temporary and leaves the target as it was.
    void discard();
    std::string fail(int error_number);

    std::string target_;      // as named, for messages
    std::string destination_; // where the file goes: the target of a link
    std::string temporary_;   // empty when the target is written directly
    std::FILE* stream_ = nullptr;
    bool owns_stream_ = false;
    int sync_fd_ = -1; // a second descriptor of the file, to sync it after a writer closed it
    int errno_ = 0;
    std::size_t unsynced_ = 0; // bytes written since the disk was last asked to take them
    int slot_ = -1;            // where the signal handler finds the temporary's name
};

// Writes `size` bytes as one whole file; false with the reason in `error`.
bool write_whole_file(const std::string& path, const void* data, std::size_t size,
                      std::string& error);

// A record writer whose file appears only when finish() succeeds: `make` builds the format's
// writer on the temporary's stream (and owns it). Null with the reason in `error`.
std::unique_ptr<RecordWriter>
open_whole_file_writer(const std::string& path, std::string& error,
                       const std::function<std::unique_ptr<RecordWriter>(std::FILE*)>& make);

} // namespace tarvek
