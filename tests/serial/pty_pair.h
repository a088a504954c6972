#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvek {

// A pseudo-terminal pair: the test holds the master end and plays the other side of the
// line; the slave's path is what the tty backend opens.
class PtyPair {
  public:
    PtyPair() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0) ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        if (master_ < 0 || ::grantpt(master_) < 0 || ::unlockpt(master_) < 0) return;
        const char* name = ::ptsname(master_);
        if (name) path_ = name;
    }
    ~PtyPair() { close_master(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master_ >= 0 && !path_.empty(); }
    const std::string& path() const { return path_; }

    void write(const std::vector<std::uint8_t>& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                // The line is full: wait until the device has read some of it.
                pollfd pfd{master_, POLLOUT, 0};
                if (::poll(&pfd, 1, 5000) <= 0) return;
                continue;
            }
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    // What the device wrote, waiting up to `timeout_ms` for `count` bytes. The master end reads
    // without blocking: the device's open flushes its queues, so bytes that poll saw may be
    // gone by the time they are read.
    std::vector<std::uint8_t> read(std::size_t count, int timeout_ms = 5000) {
        std::vector<std::uint8_t> out;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (out.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd pfd{master_, POLLIN, 0};
            if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
            std::uint8_t buffer[256];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) break;
            out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }
    // The other side goes away, as an unplugged adapter does.
    void close_master() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

  private:
    int master_ = -1;
    std::string path_;
};

} // namespace tarvek
