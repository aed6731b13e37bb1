// Line speeds as numbers through the kernel's termios2 (BOTHER): the C library's termios
// knows only the fixed B-constants.
#ifdef __linux__
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "platform/posix/serial_line.h"

namespace vyr::platform {

std::optional<std::uint32_t> read_baud(int fd) {
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0) return std::nullopt;
    return t.c_ospeed;
}

bool set_any_baud(int fd, std::uint32_t baud) {
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = baud;
    t.c_ospeed = baud;
    return ::ioctl(fd, TCSETS2, &t) == 0;
}

} // namespace vyr::platform
#endif
