#pragma once
// Inside the POSIX serial seam: what a device node is. Asked before it is opened, since
// opening some devices acts by itself (a watchdog arms, a tape rewinds on close).
#include <sys/types.h>

#include <cstdint>

namespace vyr::platform {

enum class NodeKind : std::uint8_t {
    Line,        // a terminal line: a serial port, an adapter, a pseudo-terminal
    Console,     // a terminal that is this machine's screen and keyboard, or an alias of one
    AbsentLine,  // a terminal driver's node for a line that is not there
    NotTerminal, // no terminal driver serves it
    Unknown,     // the system does not say; the open descriptor must tell
};

// What the kernel's terminal drivers say of a character device.
NodeKind node_kind(dev_t dev);

// False for a pseudo-terminal: it has no wire, so no data bits or parity either.
bool has_wire(dev_t dev);

// A serial port node whose driver finds no UART behind it (asked of the open descriptor).
bool is_absent_uart(int fd, dev_t dev);

} // namespace vyr::platform
