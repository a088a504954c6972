#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "ldf/ldf.h"
#include "ldf/text_encoding.h"

namespace tarvek::ldf {

namespace {
// What a path that is no regular file is, in the words of the message; null for a regular file.
const char* not_a_file(mode_t mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISDIR(mode)) return "directory";
    if (S_ISFIFO(mode)) return "pipe";
    if (S_ISSOCK(mode)) return "socket";
    return "device";
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    const int fd;
};
} // namespace

// Only regular files are read: a pipe without a writer would block the open, and a device
// such as /dev/zero never ends. The open does not block either, should the path change
// into a pipe between the look and the open.
bool LDF::read_file() {
    constexpr std::size_t limit = max_file_size;
    const auto refuse = [this](Msg id, std::string_view detail = {}) {
        if (detail.empty())
            add_at_line(0, id, Severity::error);
        else
            add_at_line(0, id, Severity::error, {detail});
        return false;
    };
    const auto open_error = [&](int code) {
        return refuse(Msg::cannot_open, code == ENOENT ? "no such file" : std::strerror(code));
    };
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return open_error(errno);
    if (const char* kind = not_a_file(status.st_mode)) return refuse(Msg::cannot_read_kind, kind);
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.fd < 0) return open_error(errno);
    if (::fstat(file.fd, &status) != 0) return refuse(Msg::cannot_read);
    if (const char* kind = not_a_file(status.st_mode)) return refuse(Msg::cannot_read_kind, kind);
    if (static_cast<std::uint64_t>(status.st_size) > limit) return refuse(Msg::file_too_large);

    std::string data;
    try {
        // One byte more than the size, so that a file that grew meanwhile is noticed.
        data.resize(static_cast<std::size_t>(status.st_size) + 1);
        std::size_t used = 0;
        for (;;) {
            if (used == data.size()) {
                if (data.size() > limit) return refuse(Msg::file_too_large);
                data.resize(std::min(limit + 1, data.size() * 2 + 4096));
            }
            const ssize_t got = ::read(file.fd, data.data() + used, data.size() - used);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return refuse(Msg::cannot_read);
            if (got == 0) break;
            used += static_cast<std::size_t>(got);
        }
        if (used > limit) return refuse(Msg::file_too_large);
        data.resize(used);
    } catch (const std::bad_alloc&) {
        return refuse(Msg::out_of_memory);
    }
    return take_text(std::move(data));
}

// A NUL byte is an error on its line, once a line, and reads as a blank, so that the rest of
// the file is still read.
bool LDF::take_text(std::string data) {
    if (data.empty()) {
        add_at_line(0, Msg::file_empty, Severity::error);
        return false;
    }
    // A text handed over in memory is held to the limit of a file as well.
    if (data.size() > max_file_size) {
        add_at_line(0, Msg::file_too_large, Severity::error);
        return false;
    }
    set_text(utf8_from_file_text(std::move(data)));
    std::int32_t reported = 0;
    for (char* at = static_cast<char*>(std::memchr(text.data(), '\0', text.size())); at != nullptr;
         at = static_cast<char*>(std::memchr(at, '\0', text.size() - (at - text.data())))) {
        *at = ' ';
        const std::int32_t line = line_of(static_cast<std::size_t>(at - text.data()));
        if (line != reported) add_at_line(line, Msg::nul_byte, Severity::error);
        reported = line;
    }
    file_read = true;
    return true;
}

} // namespace tarvek::ldf
