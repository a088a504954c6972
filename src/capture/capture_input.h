#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek {

// The bytes of a capture, read through a window of fixed size, so a file of any length is
// read in one pass without being held whole. The readers ask for the bytes they need next,
// look at them, and step past them; the offset of the window says where an error lies.
class CaptureInput {
  public:
    // The file at `path`; null with the reason in `error` when it cannot be opened.
    static std::unique_ptr<CaptureInput> open(const std::string& path, std::string& error);
    // Bytes in memory, copied (the fuzz targets and tests read from memory).
    static std::unique_ptr<CaptureInput> from_bytes(std::span<const std::uint8_t> bytes);
    static std::unique_ptr<CaptureInput> from_text(std::string_view text);

    ~CaptureInput();
    CaptureInput(const CaptureInput&) = delete;
    CaptureInput& operator=(const CaptureInput&) = delete;

    // Makes `n` bytes available at the current offset; false when the input ends sooner
    // (then available() says how many there are). `n` is at most window_limit.
    bool need(std::size_t n);
    std::size_t available() const { return end_ - begin_; }
    const std::uint8_t* data() const { return buffer_.data() + begin_; }
    // Steps past `n` bytes, which need not be in the window; false past the end.
    bool skip(std::uint64_t n);
    // Offset of data() from the start of the input.
    std::uint64_t offset() const { return offset_; }
    // Length of the input when known (a regular file, memory), else 0; for progress.
    std::uint64_t size() const { return size_; }
    // True when a read failed (as opposed to the input simply ending).
    bool failed() const { return failed_; }

    // The next line without its end (LF or CR LF); false at the end of the input. A line
    // longer than `limit` is an error: `too_long` is set and nothing is taken.
    bool next_line(std::string_view& line, std::size_t limit, bool& too_long);
    // False when the line next_line gave last ran to the end of the input without its line
    // end: the file may have been cut inside it.
    bool line_ended() const { return line_ended_; }

    static constexpr std::size_t window_limit = 16u << 20;

  private:
    CaptureInput() = default;
    bool fill(std::size_t n);

    std::FILE* file_ = nullptr;
    std::vector<std::uint8_t> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t offset_ = 0;
    std::uint64_t size_ = 0;
    bool eof_ = false;
    bool failed_ = false;
    bool line_ended_ = true;
};

} // namespace tarvek
