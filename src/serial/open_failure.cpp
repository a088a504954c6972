#include "serial/open_failure.h"

#include <cerrno>

namespace tarvek {

std::string could_not_open_line(std::string_view port_name) {
    return "Could not open communication port '" + std::string(port_name) + "'";
}

std::string could_not_open_text(std::string_view port_name) {
    return could_not_open_line(port_name) + "\nSelect communication port in Option->Setup Port";
}

const char* open_failure_advice(const char* text) {
    const std::string_view t = text ? text : "";
    if (t == open_text::access_denied)
        return "Ask for access to the device: join the group that owns it (usually dialout) "
               "and log in again.";
    if (t == open_text::already_exist)
        return "Another program holds the port: close it, or choose another device.";
    if (t == open_text::invalid_handle) return "Plug in the adapter, or choose another device.";
    if (t == open_text::comm_state) return "This is no serial port: choose another device.";
    if (t == open_text::no_file) return "Choose a device for the port.";
    return "";
}

const char* open_failure_text(OpenStage stage, int error_number) {
    switch (error_number) {
    case EACCES:
    case EPERM:
    case EROFS:
        return open_text::access_denied;
    case EBUSY:
    case EWOULDBLOCK:
    case ETXTBSY:
        return open_text::already_exist;
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
    case EIO:
        return open_text::invalid_handle; // a port without a UART, a vanished adapter
    case ENOTTY:
    case EINVAL:
    case EISDIR:
        return open_text::comm_state;
    default:
        break;
    }
    return stage == OpenStage::setup ? open_text::comm_state : open_text::no_file;
}

} // namespace tarvek
