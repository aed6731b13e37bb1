// Opening a serial device safely and moving bytes with time-outs. The descriptor stays
// non-blocking; every wait is a poll bounded by the port's time-out.
#include "platform/posix/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "platform/posix/serial_device.h"
#include "platform/posix/serial_line.h"

namespace vyr::platform {

namespace {

using Clock = std::chrono::steady_clock;

OpenResult open_failure(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
        return OpenResult::Missing;
    default:
        return OpenResult::Refused;
    }
}

// A descriptor being opened; closed again unless it is kept.
class Opening {
  public:
    explicit Opening(int fd) : fd_(fd) {}
    ~Opening() {
        if (fd_ < 0) return;
        // Exclusive use is a flag of the terminal: clear it only where this engine set it.
        if (exclusive_) ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;
    int fd() const { return fd_; }
    void set_exclusive() { exclusive_ = ::ioctl(fd_, TIOCEXCL) == 0; }
    int keep() { return std::exchange(fd_, -1); }

  private:
    int fd_;
    bool exclusive_ = false;
};

void lower_modem_lines(int fd) {
    // Lines without modem control (a pseudo-terminal) refuse this; nothing to lower there.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);
}

// Waits for `events` at most `timeout_ms`.
IoResult wait_for(int fd, short events, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return IoResult::Failed;
        if (r == 0) return IoResult::TimedOut;
        // A hung-up line (pseudo-terminal master closed, adapter unplugged) is an error,
        // also when poll reports it together with readiness.
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return IoResult::Failed;
        return IoResult::Done;
    }
}

} // namespace

std::optional<std::string> serial_device_path(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    if (!name.empty() && name.front() == '/') return std::string(name);
    // "COMn" in any case: the compiler lower-cases words written without quotes.
    if (name.size() < 4 || name.size() > 7) return std::nullopt;
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    if (lower(name[0]) != 'c' || lower(name[1]) != 'o' || lower(name[2]) != 'm')
        return std::nullopt;
    const std::string_view digits = name.substr(3);
    if (digits.front() == '0') return std::nullopt;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return "/dev/ttyS" + std::to_string(n - 1);
}

OpenResult SerialPort::open(const std::string& device, const LineSettings& line) {
    close();
    // Only a terminal line is ever opened: opening a disk, a watchdog or a tape can act
    // by itself.
    struct stat named {};
    if (::stat(device.c_str(), &named) != 0) return open_failure(errno);
    if (!S_ISCHR(named.st_mode)) return OpenResult::Refused;
    switch (node_kind(named.st_rdev)) {
    case NodeKind::Line:
    case NodeKind::Unknown:
        break;
    case NodeKind::AbsentLine:
        return OpenResult::Missing;
    case NodeKind::Console:
    case NodeKind::NotTerminal:
        return OpenResult::Refused;
    }

    Opening opening(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    const int fd = opening.fd();
    if (fd < 0) return open_failure(errno);
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISCHR(held.st_mode) || held.st_rdev != named.st_rdev)
        return OpenResult::Refused;
    termios current{};
    if (::tcgetattr(fd, &current) != 0)
        return errno == ENOTTY ? OpenResult::Refused : OpenResult::SettingsUnread;
    if (is_absent_uart(fd, held.st_rdev)) return OpenResult::Missing;

    // Exclusive use: the advisory lock keeps out other engines (also those run as root,
    // whom TIOCEXCL does not stop), TIOCEXCL keeps out other programs.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return OpenResult::Refused;
    opening.set_exclusive();

    if (line.timeout_ms < 0) return OpenResult::TimeoutRefused;
    if (!configure_line(fd, line, has_wire(held.st_rdev))) return OpenResult::Refused;
    lower_modem_lines(fd);
    // Whatever arrived before the line was set came at an unknown speed and frame.
    ::tcflush(fd, TCIFLUSH);
    fd_ = opening.keep();
    timeout_ms_ = line.timeout_ms;
    return OpenResult::Opened;
}

void SerialPort::close() {
    if (fd_ < 0) return;
    ::ioctl(fd_, TIOCNXCL);
    // The terminal layer sends what is still queued before the last close completes; the
    // lock goes with the descriptor.
    ::close(fd_);
    fd_ = -1;
}

IoResult SerialPort::write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) return IoResult::Failed;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return IoResult::Failed;
        // The device's queue is full: it has the time-out to take more.
        if (const IoResult w = wait_for(fd_, POLLOUT, timeout_ms_); w != IoResult::Done) return w;
    }
    return IoResult::Done;
}

IoResult SerialPort::read_byte(std::uint8_t& byte) {
    if (fd_ < 0) return IoResult::Failed;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms_);
    for (;;) {
        const ssize_t n = ::read(fd_, &byte, 1);
        if (n == 1) return IoResult::Done;
        if (n == 0) return IoResult::Failed; // end of the line: it hung up
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return IoResult::Failed;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return IoResult::TimedOut;
        if (const IoResult w = wait_for(fd_, POLLIN, static_cast<int>(left.count()));
            w != IoResult::Done)
            return w;
    }
}

} // namespace vyr::platform
