#pragma once
// A serial line over POSIX termios: opened exclusively, raw, no flow control, with a
// time-out on every wait. Only terminal devices are ever opened for writing.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vyr::platform {

enum class Parity : std::uint8_t { None, Even, Odd, Mark, Space };
enum class StopBits : std::uint8_t { One, OneAndHalf, Two };

struct LineSettings {
    std::int64_t baud = 9600;
    int data_bits = 8;
    Parity parity = Parity::None;
    StopBits stop_bits = StopBits::One;
    int timeout_ms = 500; // longest wait of one read or of one write's progress; 0: none
};

enum class OpenResult : std::uint8_t {
    Opened,
    Missing,        // no such device
    Refused,        // not a terminal, held by someone else, or line settings refused
    SettingsUnread, // the device's current settings cannot be read
    TimeoutRefused, // a negative time-out
};

enum class IoResult : std::uint8_t { Done, TimedOut, Failed };

// The device behind a script's port name: "COMn" is /dev/ttyS(n-1), an absolute path is
// the device itself; anything else names no device.
std::optional<std::string> serial_device_path(std::string_view name);

class SerialPort {
  public:
    SerialPort() = default;
    ~SerialPort() { close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Closes the port first when one is open; on failure no port is open.
    OpenResult open(const std::string& device, const LineSettings& line);
    void close();
    bool is_open() const { return fd_ >= 0; }

    // Hands the bytes to the device in one write when it takes them all at once; a device
    // that takes nothing for the time-out ends the write with TimedOut.
    IoResult write(std::span<const std::uint8_t> bytes);
    // One byte, waiting at most the time-out for it.
    IoResult read_byte(std::uint8_t& byte);

  private:
    int fd_ = -1;
    int timeout_ms_ = 0;
};

} // namespace vyr::platform
