#pragma once

#include <atomic>

namespace tarvek {

// Set while the LDF run owns the bus; the main window's monitor tick does nothing then.
inline std::atomic<bool>& ldf_run_flag() {
    static std::atomic<bool> flag{false};
    return flag;
}

} // namespace tarvek
