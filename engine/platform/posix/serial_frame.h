#pragma once
// Inside the POSIX serial seam: the termios frame of a line.
#include <termios.h>

namespace vyr::platform {

struct LineSettings;

// The frame bits that a driver with a wire keeps once they are set.
inline constexpr tcflag_t kFrameBits = CSIZE | PARENB | PARODD | CSTOPB
#ifdef CRTSCTS
                                       | CRTSCTS
#endif
#ifdef CMSPAR
                                       | CMSPAR
#endif
    ;

// A pseudo-terminal has no wire: its driver holds 8 data bits and no parity bit whatever
// it is asked, and keeps the rest.
inline constexpr tcflag_t kWireOnlyBits = CSIZE | PARENB;

// Sets data bits, parity, stop bits, raw bytes and no flow control on `t`, leaving its
// speed; false for settings termios cannot express.
bool set_frame(termios& t, const LineSettings& line);

} // namespace vyr::platform
