// What a device node is, from the kernel's list of terminal drivers and their numbers.
#include "platform/posix/serial_device.h"

#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>
#include <string>
#endif

namespace vyr::platform {

#ifdef __linux__

namespace {

constexpr unsigned kTtyMajor = 4;    // virtual consoles below minor 64, serial ports above
constexpr unsigned kTtyAuxMajor = 5; // /dev/tty, /dev/console, /dev/ptmx
constexpr unsigned kFirstSerialMinor = 64;

// "N" or "N-M".
bool in_range(const std::string& range, unsigned minor_number) {
    unsigned long low = 0, high = 0;
    char dash = 0;
    std::istringstream in(range);
    if (!(in >> low)) return false;
    high = (in >> dash >> high) && dash == '-' ? high : low;
    return minor_number >= low && minor_number <= high;
}

} // namespace

NodeKind node_kind(dev_t dev) {
    const unsigned maj = major(dev), min = minor(dev);
    if ((maj == kTtyAuxMajor && min <= 2) || (maj == kTtyMajor && min < kFirstSerialMinor))
        return NodeKind::Console;
    // One line per driver: name, node, major, minor range, type.
    std::ifstream drivers("/proc/tty/drivers");
    if (!drivers) return NodeKind::Unknown;
    bool driver_major = false;
    std::string line;
    while (std::getline(drivers, line)) {
        std::istringstream fields(line);
        std::string name, node, minors;
        unsigned driver = 0;
        if (!(fields >> name >> node >> driver >> minors) || driver != maj) continue;
        driver_major = true;
        if (in_range(minors, min)) return NodeKind::Line;
    }
    return driver_major ? NodeKind::AbsentLine : NodeKind::NotTerminal;
}

bool has_wire(dev_t dev) {
    // Unix 98 pseudo-terminal slaves (majors 136 to 143) and the old BSD ones (major 3).
    const unsigned maj = major(dev);
    return !((maj >= 136 && maj <= 143) || maj == 3);
}

bool is_absent_uart(int fd, dev_t dev) {
    // A ttyS node exists for every UART the kernel could serve.
    if (major(dev) != kTtyMajor || minor(dev) < kFirstSerialMinor) return false;
    serial_struct s{};
    return ::ioctl(fd, TIOCGSERIAL, &s) == 0 && s.type == PORT_UNKNOWN;
}

#else

NodeKind node_kind(dev_t) {
    return NodeKind::Unknown;
}
bool has_wire(dev_t) {
    return true;
}
bool is_absent_uart(int, dev_t) {
    return false;
}

#endif

} // namespace vyr::platform
