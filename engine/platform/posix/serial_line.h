#pragma once
// Inside the POSIX serial seam: setting the line of an open terminal. Kept apart from the
// C library's termios header, which cannot be included beside the kernel's termios2.
#include <cstdint>
#include <optional>

namespace vyr::platform {

struct LineSettings;

// Sets speed, frame, raw mode and no flow control, then reads the line back: a driver
// may take part of a request and say nothing. False when any part did not hold; without
// a wire (a pseudo-terminal) data bits and parity are not expected to hold.
bool configure_line(int fd, const LineSettings& line, bool has_wire);

// The output speed in bits per second as the driver holds it.
std::optional<std::uint32_t> read_baud(int fd);

// A speed that has no B-constant; false where the system or the driver cannot set it.
bool set_any_baud(int fd, std::uint32_t baud);

} // namespace vyr::platform
