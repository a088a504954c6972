#include "device/open_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "device/device_text.h"
#include "device/ldf_bus.h"
#include "device/port_names.h"
#include "serial/open_failure.h"
#include "serial/tty_device.h"
#include "sim/bus_file.h"
#include "sim/virtual_bus.h"

namespace tarvek {

namespace {

// A garbage file gives an error a line; the first few say what is wrong.
constexpr std::size_t shown_errors = 20;

std::string system_reason(const std::string& path, int error_number) {
    return path + ": " + std::strerror(error_number);
}

// The failure's text, then the path and the system's reason on a line of their own, then
// what to do about it.
std::string failure_message(const OpenFailure& failure) {
    std::string text = failure.text ? failure.text : "";
    const auto line = [&text](const std::string& more) {
        if (more.empty()) return;
        if (!text.empty()) text += '\n';
        text += more;
    };
    if (failure.error_number != 0) line(system_reason(failure.path, failure.error_number));
    line(open_failure_advice(failure.text));
    return text;
}

std::string joined(const std::vector<std::string>& lines, const std::string& path) {
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < shown_errors; ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    if (lines.size() > shown_errors)
        text += "\n" + path + ": " + std::to_string(lines.size() - shown_errors) + " more errors";
    return text;
}

std::unique_ptr<Device> open_bus_file(const DeviceRequest& request, const DeviceName& named,
                                      Clock& clock, std::string& reason) {
    std::string error;
    int error_number = 0;
    const std::optional<std::string> text = read_bus_file(named.path, error, error_number);
    if (!text) {
        const char* known = error_number ? open_failure_text(OpenStage::open, error_number) : "";
        reason = *known ? std::string(known) + "\n" + error : error;
        return nullptr;
    }
    BusTables tables;
    std::vector<BusFileError> errors;
    if (!parse_bus_text(*text, tables, errors)) {
        std::vector<std::string> lines;
        for (const BusFileError& e : errors)
            lines.push_back(named.path + ":" + std::to_string(e.line) + ": error: " + e.message);
        reason = joined(lines, named.path);
        return nullptr;
    }
    return std::make_unique<VirtualBus>(std::move(tables), clock, request.line, request.device);
}

std::unique_ptr<Device> open_ldf_bus(const DeviceRequest& request, const DeviceName& named,
                                     Clock& clock, std::string& reason) {
    BusTables tables;
    std::vector<std::string> errors;
    if (!load_ldf_bus(named, tables, errors)) {
        reason = joined(errors, named.path);
        return nullptr;
    }
    return std::make_unique<VirtualBus>(std::move(tables), clock, request.line, request.device);
}

std::unique_ptr<Device> open_tty(const std::string& path, const LineSettings& line,
                                 std::string& reason) {
    OpenFailure failure;
    auto device = TtyDevice::open(path, line, failure);
    if (!device) reason = failure_message(failure);
    return device;
}

std::unique_ptr<Device> open_named(const DeviceRequest& request, Clock& clock,
                                   std::string& reason) {
    if (request.device.empty()) {
        // The port's own device; a name that is no port has none.
        return open_tty(resolve_port_device(request.port_name), request.line, reason);
    }
    const ParsedDevice parsed = parse_device_text(request.device);
    if (!parsed.named) {
        reason = parsed.error;
        return nullptr;
    }
    const DeviceName& named = *parsed.named;
    switch (named.kind) {
    case DeviceKind::port:
        return open_tty(resolve_port_device(request.device), request.line, reason);
    case DeviceKind::tty:
        return open_tty(named.path, request.line, reason);
    case DeviceKind::virtual_bus:
        return std::make_unique<VirtualBus>(BusTables{}, clock, request.line, request.device);
    case DeviceKind::bus_file:
        return open_bus_file(request, named, clock, reason);
    case DeviceKind::ldf_bus:
        return open_ldf_bus(request, named, clock, reason);
    }
    return nullptr;
}

} // namespace

std::optional<std::string> read_bus_file(const std::string& path, std::string& error,
                                         int& error_number) {
    error_number = 0;
    auto fail = [&](int number) -> std::optional<std::string> {
        error_number = number;
        error = system_reason(path, number);
        return std::nullopt;
    };
    // Non-blocking: opening a FIFO without a writer must not hang before it is refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) < 0) return fail(errno);
    if (S_ISDIR(info.st_mode)) return fail(EISDIR);
    // /dev/zero, a pipe, a tty: none ends like a file of tables does.
    if (!S_ISREG(info.st_mode)) {
        error = path + ": not a regular file, so not a bus file";
        return std::nullopt;
    }

    // Read one byte past the limit: /dev/zero and a huge file end here, not in memory.
    std::string text;
    char buffer[65536];
    while (text.size() <= bus_file_limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        if (n == 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    error = path + ": larger than " + std::to_string(bus_file_limit >> 20) +
            " MB, too large for a bus file";
    return std::nullopt;
}

std::unique_ptr<Device> open_device(const DeviceRequest& request, const MessageSink& sink,
                                    Clock& clock) {
    std::string reason;
    std::unique_ptr<Device> device = open_named(request, clock, reason);
    if (device) return device;
    if (sink) {
        if (!reason.empty()) sink(reason);
        sink(could_not_open_text(request.port_name));
    }
    return nullptr;
}

DeviceOpener standard_device_opener(Clock& clock) {
    return [&clock](const DeviceRequest& request, const MessageSink& sink) {
        return open_device(request, sink, clock);
    };
}

} // namespace tarvek
