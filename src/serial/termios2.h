#pragma once

#include <sys/ioctl.h>
#include <termios.h>

#include "serial/device.h"

namespace tarvek {

// The kernel's termios2, which carries the baud rate as a number (with BOTHER) so that
// 10400 and every other rate can be set exactly. glibc's <termios.h> does not declare it,
// and <asm/termbits.h> clashes with <termios.h>, so the layout is declared here.
struct Termios2 {
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed;
    speed_t c_ospeed;
};
static_assert(sizeof(Termios2) == 44);

inline constexpr tcflag_t termios2_bother = 0x00001000; // the rate is in c_ispeed/c_ospeed
inline constexpr unsigned termios2_ibshift = 16;        // CBAUD to CIBAUD
inline constexpr unsigned long tcgets2_request = _IOR('T', 0x2A, Termios2);
inline constexpr unsigned long tcsets2_request = _IOW('T', 0x2B, Termios2);

// Sets the rate, character format and raw mode with break and error marks; the rest of
// `tio` (the line discipline, other control characters) stays.
void apply_line_settings(Termios2& tio, const LineSettings& line);
// The line settings that `tio` holds.
LineSettings line_settings_of(const Termios2& tio);

} // namespace tarvek
