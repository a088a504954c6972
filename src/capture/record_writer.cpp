/*
 * Picks the output format from a path's ending and gives the file writers a shared buffer between
 * their entries and an unbuffered stream. A format's writer passes whole entries to put(), which
 * gathers them in memory; flush() writes them out in one piece and finish() closes the stream. The
 * first failure sticks: from then on put() refuses entries, and flush() and finish() return false.
 */
#include "capture/record_writer.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "capture/csv_writer.h"
#include "capture/pcapng_writer.h"

namespace tarvek {

RecordWriter::~RecordWriter() = default;

bool RecordWriter::write(const LinFrameRecord& record, double seconds) {
    TraceEntry entry;
    entry.record = record;
    return write_entry(entry, seconds);
}

namespace {
bool ends_with_nocase(const std::string& text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<long>(suffix.size()),
                      [](char a, char b) {
                          // tolower is undefined for negative values, which a plain char holds for
                          // bytes above 127, as in a UTF-8 path.
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

std::int64_t unix_now_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
} // namespace

std::unique_ptr<RecordWriter> open_record_writer(const std::string& path, std::string& error) {
    return open_record_writer(path, error, std::nullopt);
}

std::unique_ptr<RecordWriter> open_record_writer(const std::string& path, std::string& error,
                                                 std::optional<std::int64_t> start_unix_us,
                                                 const std::vector<std::string>& interface_names) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    error.clear();
    return make_record_writer(file, path, start_unix_us, interface_names);
}

std::unique_ptr<RecordWriter> make_record_writer(std::FILE* file, const std::string& path,
                                                 std::optional<std::int64_t> start_unix_us,
                                                 const std::vector<std::string>& interface_names) {
    if (ends_with_nocase(path, ".pcapng") || ends_with_nocase(path, ".pcap"))
        return std::make_unique<PcapngWriter>(file, start_unix_us.value_or(unix_now_us()),
                                              interface_names);
    return std::make_unique<CsvWriter>(file);
}

namespace {
// Enough that a conversion writes in large pieces: the system takes a file of megabytes
// written a megabyte at a time with half the work of 64 KiB writes.
constexpr std::size_t pending_limit = 1024 * 1024;
constexpr std::size_t writeback_step = 16 * 1024 * 1024;
} // namespace

FileRecordWriter::FileRecordWriter(std::FILE* file) : file_(file) {
    // Each flush is then one write of whole entries, with no stdio buffer that would hand
    // the file part of one.
    if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
}

// After finish() the stream is null and nothing happens here. Otherwise the remaining entries are
// still written, but a failure goes unreported, so callers who need the result call finish()
// first.
FileRecordWriter::~FileRecordWriter() {
    if (!file_) return;
    flush();
    std::fclose(file_);
}

// True means accepted, not yet written. The limit is checked after the append, so an entry is
// never split: 1,048,570 bytes pending plus a 32-byte entry flushes all 1,048,602 together.
bool FileRecordWriter::put(const void* data, std::size_t size) {
    if (!file_ || !ok_) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    pending_.insert(pending_.end(), bytes, bytes + size);
    return pending_.size() < pending_limit || flush();
}

bool FileRecordWriter::flush() {
    if (!file_) return ok_;
    if (ok_ && !pending_.empty() &&
        std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size())
        failed();
    unsynced_ += pending_.size();
    pending_.clear();
    start_writeback(file_, unsynced_);
    return ok_;
}

void start_writeback(std::FILE* file, std::size_t& unsynced) {
    // With flushes of 1 MiB, every sixteenth one gets past this line.
    if (unsynced < writeback_step) return;
    ::sync_file_range(::fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
    unsynced = 0;
}

void FileRecordWriter::failed() {
    // Reads errno, so call it straight after the failing call. EIO stands in for zero, because
    // error_number() uses 0 for no failure.
    if (ok_) errno_ = errno != 0 ? errno : EIO;
    ok_ = false;
}

bool FileRecordWriter::finish() {
    if (!file_) return ok_;
    flush();
    if (std::fclose(file_) != 0) failed();
    // Keeps a second finish() and the destructor from closing the stream again.
    file_ = nullptr;
    return ok_;
}

} // namespace tarvek
