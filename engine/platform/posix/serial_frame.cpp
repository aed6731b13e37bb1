// Data bits, parity and stop bits, raw bytes both ways, no flow control of any kind.
#include "platform/posix/serial_frame.h"

#include "platform/posix/serial_port.h"

namespace vyr::platform {

bool set_frame(termios& t, const LineSettings& line) {
    tcflag_t size = 0;
    switch (line.data_bits) {
    case 5:
        size = CS5;
        break;
    case 6:
        size = CS6;
        break;
    case 7:
        size = CS7;
        break;
    case 8:
        size = CS8;
        break;
    default:
        return false;
    }
    // Raw bytes in both directions: no translation, no echo, no signals; null bytes and
    // the bytes 0x11 and 0x13 stay data.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR |
                                        IGNCR | ICRNL | IXON | IXOFF | IXANY);
#ifdef IMAXBEL
    t.c_iflag &= ~static_cast<tcflag_t>(IMAXBEL);
#endif
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    // No modem control: the line neither waits for carrier nor drops DTR on close.
    t.c_cflag &= ~(kFrameBits | HUPCL);
    t.c_cflag |= CLOCAL | CREAD | size;
    switch (line.parity) {
    case Parity::None:
        break;
    case Parity::Even:
        t.c_cflag |= PARENB;
        break;
    case Parity::Odd:
        t.c_cflag |= PARENB | PARODD;
        break;
#ifdef CMSPAR
    // With CMSPAR the parity bit is fixed: PARODD makes it 1 (mark), else 0 (space).
    case Parity::Mark:
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case Parity::Space:
        t.c_cflag |= PARENB | CMSPAR;
        break;
#else
    case Parity::Mark:
    case Parity::Space:
        return false;
#endif
    }
    // A byte whose parity is wrong reads as 0 rather than as some other value.
    if (line.parity != Parity::None) t.c_iflag |= INPCK;
    // Termios has one and two stop bits; two is the nearer to one and a half.
    if (line.stop_bits != StopBits::One) t.c_cflag |= CSTOPB;
    // With a non-blocking descriptor, VMIN 1 makes "no byte yet" an EAGAIN, never the 0
    // that means the line hung up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return true;
}

} // namespace vyr::platform
