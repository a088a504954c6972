#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "serial/message_sink.h"

namespace tarvek {

// Line-error codes handed to the byte input with every byte.
namespace line_error {
inline constexpr std::uint8_t none = 0;
inline constexpr std::uint8_t overrun = 2; // bytes were lost before this one
inline constexpr std::uint8_t framing = 8; // stop bit missing (or parity wrong)
inline constexpr std::uint8_t brk = 16;    // the line was held dominant: a break
// Markers that come without a byte (no-byte flag set):
inline constexpr std::uint8_t idle = 253;   // a poll passed without a byte; lets time-outs fire
inline constexpr std::uint8_t closed = 254; // the device is gone or closed; finish what is open
} // namespace line_error

// Line parameters as the port setup holds them: parity 0 none, 1 odd, 2 even, 3 mark,
// 4 space; stop-bits index 0 = one, 1 = two (as the dialog's list); data bits 5..8.
struct LineSettings {
    std::uint32_t baud_rate = 19200;
    std::uint8_t parity = 0;
    std::uint8_t stop_bits = 0;
    std::uint8_t data_bits = 8;
};

struct RxByte {
    std::uint8_t byte = 0;
    std::uint8_t error = line_error::none;
};

enum class ReadStatus { ok, timeout, closed };

// The contract between the LIN layer and whatever carries its bytes: a tty, the virtual
// bus, a scripted device in a test. Read runs on the receive thread. Write and the line
// controls come from the sending thread, and write also from the receive thread, where a
// slave's answer is written the moment its header arrives; the transceiver makes these
// one writer at a time. A backend must allow a read at the same time as any other call.
class Device {
  public:
    virtual ~Device() = default;

    // Waits up to `timeout_ms` for bytes and appends what arrived to `out`.
    virtual ReadStatus read(std::vector<RxByte>& out, int timeout_ms) = 0;
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;

    virtual void set_break(bool on) = 0;
    // Modem lines; a device without them (a pseudo-terminal) answers false to has_modem_lines
    // and CTS reads as off.
    virtual bool has_modem_lines() const = 0;
    virtual bool cts() = 0;
    virtual void set_dtr(bool on) = 0;
    virtual void set_rts(bool on) = 0;

    // Drops what is queued in both directions.
    virtual void purge() = 0;
    // The line settings in force, read back from the device.
    virtual LineSettings line_settings() const = 0;
    // A text that names the device in messages ("/dev/ttyUSB0", "virtual").
    virtual std::string name() const = 0;
};

// Opens a device for a port. On failure it reports through the sink and returns null.
struct DeviceRequest {
    std::string port_name; // "COM1" .. "COM6"
    std::string device;    // the device path or bus name the port maps to
    LineSettings line;
};
using DeviceOpener =
    std::function<std::unique_ptr<Device>(const DeviceRequest& request, const MessageSink& sink)>;

} // namespace tarvek
