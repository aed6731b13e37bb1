// Setting the line of an open terminal and reading it back.
#include <termios.h>

#include <cerrno>

#include "platform/posix/serial_frame.h"
#include "platform/posix/serial_line.h"
#include "platform/posix/serial_port.h"

namespace vyr::platform {

namespace {

struct Rate {
    std::uint32_t baud;
    speed_t code;
};

constexpr Rate kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},
#ifdef B57600
    {57600, B57600},
#endif
#ifdef B115200
    {115200, B115200},
#endif
#ifdef B230400
    {230400, B230400},
#endif
#ifdef B460800
    {460800, B460800},   {500000, B500000},   {576000, B576000},   {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
#endif
};

const Rate* fixed_rate(std::uint32_t baud) {
    for (const Rate& r : kRates)
        if (r.baud == baud) return &r;
    return nullptr;
}

bool close_enough(std::uint32_t actual, std::uint32_t wanted) {
    // A UART divides a clock: a driver may hold the nearest rate it can make, and a line
    // within 2% still reads every byte.
    const auto diff = actual > wanted ? actual - wanted : wanted - actual;
    return static_cast<std::uint64_t>(diff) * 50 <= wanted;
}

} // namespace

#ifndef __linux__
std::optional<std::uint32_t> read_baud(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return std::nullopt;
    const speed_t code = cfgetospeed(&t);
    for (const Rate& r : kRates)
        if (r.code == code) return r.baud;
    return std::nullopt;
}

bool set_any_baud(int, std::uint32_t) {
    return false;
}
#endif

bool configure_line(int fd, const LineSettings& line, bool has_wire) {
    if (line.baud <= 0 || line.baud > 0xFFFFFFFFll) return false;
    const auto baud = static_cast<std::uint32_t>(line.baud);
    termios t{};
    if (tcgetattr(fd, &t) != 0 || !set_frame(t, line)) return false;
    const Rate* fixed = fixed_rate(baud);
    if (fixed && (cfsetispeed(&t, fixed->code) != 0 || cfsetospeed(&t, fixed->code) != 0))
        return false;
    // The C library reports a pseudo-terminal's forced 8 bits without parity as EINVAL
    // after the rest was set; the read-back below decides for every line.
    if (tcsetattr(fd, TCSANOW, &t) != 0 && (has_wire || errno != EINVAL)) return false;
    if (!fixed && !set_any_baud(fd, baud)) return false;

    termios held{};
    if (tcgetattr(fd, &held) != 0) return false;
    constexpr tcflag_t kInputBits = INPCK | IXON | IXOFF | IXANY;
    const tcflag_t kept = has_wire ? kFrameBits : kFrameBits & ~kWireOnlyBits;
    if ((held.c_cflag & kept) != (t.c_cflag & kept) ||
        (held.c_iflag & kInputBits) != (t.c_iflag & kInputBits))
        return false;
    const auto actual = read_baud(fd);
    return actual && close_enough(*actual, baud);
}

} // namespace vyr::platform
