#pragma once

#include <string>
#include <string_view>

namespace tarvek {

// The texts shown when a port will not open, as the user knows them.
namespace open_text {
inline constexpr const char* access_denied = "CreateFile Access is denied";
inline constexpr const char* already_exist = "CreateFile Already Exist";
inline constexpr const char* invalid_handle = "CreateFile Invalid Handle value";
inline constexpr const char* no_file = "pComPortFile==NULL";
inline constexpr const char* comm_state = "GetCommState";
} // namespace open_text

// "Could not open communication port 'COM2'\nSelect communication port in Option->Setup Port"
std::string could_not_open_text(std::string_view port_name);
// Its first line alone, for where the port setup is already open.
std::string could_not_open_line(std::string_view port_name);

// What the user can do about a failure of open_text (a line of its own under the reason);
// empty for a text that is none of them.
const char* open_failure_advice(const char* text);

// Where opening stopped: the open call itself, taking the exclusive lock, or reading and
// applying the line settings.
enum class OpenStage { open, lock, setup };

// The text for a failed step with its errno:
//   EACCES, EPERM, EROFS                       -> "CreateFile Access is denied"   (permission)
//   EBUSY, EWOULDBLOCK, ETXTBSY                -> "CreateFile Already Exist"      (busy or locked)
//   ENOENT, ENXIO, ENODEV, EIO, ENOTDIR,
//   ELOOP, ENAMETOOLONG                        -> "CreateFile Invalid Handle value" (no device)
//   ENOTTY, EINVAL, EISDIR, and any other
//   failure while setting up                   -> "GetCommState"  (not a serial device)
//   any other failure of open or lock (EMFILE,
//   ENOMEM, ...), and an empty device path     -> "pComPortFile==NULL"
const char* open_failure_text(OpenStage stage, int error_number);

// What went wrong, for callers that add the device path and the system's reason.
struct OpenFailure {
    const char* text = nullptr; // one of open_text; null when nothing failed
    std::string path;
    int error_number = 0; // errno, 0 when the failure is not a system call's
};

} // namespace tarvek
