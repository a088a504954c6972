/*
 * Serves a file or a block of memory as a forward-only window of bytes. The unread bytes lie
 * between begin_ and end_ of the buffer; consuming them moves begin_ and offset_ together, while
 * fill() slides them to the front and reads more without touching offset_. A refill may move or
 * reallocate the buffer, so a pointer from data() or a line from next_line() holds only until the
 * next call that may refill.
 */
#include "capture/capture_input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarvek {

namespace {
// Big enough that a read costs little per byte, small enough to stay in the caches.
constexpr std::size_t read_chunk = 1u << 20;
} // namespace

std::unique_ptr<CaptureInput> CaptureInput::open(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(::fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        error = "cannot read '" + path + "': it is a directory";
        return nullptr;
    }
    std::unique_ptr<CaptureInput> input(new CaptureInput);
    input->file_ = file;
    // If fstat failed, the zeroed st_mode is no regular file, so size_ stays 0, as it does for a
    // pipe.
    if (S_ISREG(info.st_mode)) input->size_ = static_cast<std::uint64_t>(info.st_size);
    input->buffer_.resize(read_chunk);
    error.clear();
    return input;
}

std::unique_ptr<CaptureInput> CaptureInput::from_bytes(std::span<const std::uint8_t> bytes) {
    std::unique_ptr<CaptureInput> input(new CaptureInput);
    input->buffer_.assign(bytes.begin(), bytes.end());
    input->end_ = bytes.size();
    input->size_ = bytes.size();
    // With eof_ set from the start, fill() never tries to read the file that is not there.
    input->eof_ = true;
    return input;
}

std::unique_ptr<CaptureInput> CaptureInput::from_text(std::string_view text) {
    return from_bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

CaptureInput::~CaptureInput() {
    if (file_) std::fclose(file_);
}

bool CaptureInput::fill(std::size_t n) {
    if (available() >= n) return true;
    if (eof_ || !file_) return false;
    // Move what is left to the front, grow only when one piece is bigger than the window.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, available());
        end_ -= begin_;
        begin_ = 0;
    }
    if (buffer_.size() < n) buffer_.resize(std::max(n, read_chunk));
    // fread may give less than asked for, so this repeats until n bytes are there or a read gives
    // nothing. It asks for all the free room, not just n, so small requests are mostly met from
    // the window.
    while (end_ < n && !eof_) {
        const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
        end_ += got;
        if (got == 0) {
            eof_ = true;
            failed_ = std::ferror(file_) != 0;
        }
    }
    return available() >= n;
}

bool CaptureInput::need(std::size_t n) {
    // Caps how far one request can grow the buffer, so a huge length taken from a damaged capture
    // fails here instead of being allocated.
    if (n > window_limit) return false;
    return fill(n);
}

bool CaptureInput::skip(std::uint64_t n) {
    const std::uint64_t in_window = std::min<std::uint64_t>(n, available());
    begin_ += static_cast<std::size_t>(in_window);
    offset_ += in_window;
    std::uint64_t rest = n - in_window;
    // The rest is read and dropped window by window rather than by seeking, so this works on pipes
    // too. If the input ends first, offset_ is left at its end.
    while (rest > 0) {
        if (!fill(1)) return false;
        const std::uint64_t step = std::min<std::uint64_t>(rest, available());
        begin_ += static_cast<std::size_t>(step);
        offset_ += step;
        rest -= step;
    }
    return true;
}

bool CaptureInput::next_line(std::string_view& line, std::size_t limit, bool& too_long) {
    too_long = false;
    // Bytes already searched for a line end, so each refill is searched only from where the last
    // one stopped.
    std::size_t scanned = 0;
    for (;;) {
        const auto* start = data();
        // An empty window may have no storage at all: memchr must not see its null pointer.
        const auto* nl = available() > scanned ? static_cast<const std::uint8_t*>(std::memchr(
                                                     start + scanned, '\n', available() - scanned))
                                               : nullptr;
        if (nl) {
            std::size_t length = static_cast<std::size_t>(nl - start);
            if (length > limit) {
                too_long = true;
                return false;
            }
            // The step covers the line feed and any carriage return, though the line given out has
            // neither: "ab\r\n" yields two characters and moves on by four.
            const std::size_t taken = length + 1;
            if (length > 0 && start[length - 1] == '\r') --length;
            line = std::string_view(reinterpret_cast<const char*>(start), length);
            begin_ += taken;
            offset_ += taken;
            line_ended_ = true;
            return true;
        }
        scanned = available();
        if (scanned > limit) {
            too_long = true;
            return false;
        }
        if (!fill(available() + 1)) break;
    }
    // The last line may end without a line break.
    if (available() == 0) return false;
    std::size_t length = available();
    const auto* start = data();
    line = std::string_view(reinterpret_cast<const char*>(start),
                            length > 0 && start[length - 1] == '\r' ? length - 1 : length);
    begin_ += length;
    offset_ += length;
    line_ended_ = false;
    return true;
}

} // namespace tarvek
