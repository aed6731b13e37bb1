// The motor packets, byte by byte.
#include "devices/motor_packets.h"

#include <initializer_list>

namespace vyr::motor {

namespace {

// Command numbers of the header byte.
constexpr std::int32_t kAskPosition = 5;
constexpr std::int32_t kActDown = 6;
constexpr std::int32_t kSetting = 7; // followed by the byte naming the setting

// Setting bytes after a kSetting header.
constexpr std::uint8_t kSetResolution = 0x0D;
constexpr std::uint8_t kAskResolution = 0x0E;
constexpr std::uint8_t kSetGain = 0x09;
constexpr std::uint8_t kSetBound = 0x11;
constexpr std::uint8_t kActDownCode = 0x10;

// Out-of-range values wrap without an error: 300 becomes 44 and -1 becomes 255.
std::uint8_t low(std::int32_t v) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFFu);
}

// 0xFF, the body, and the checksum of the body.
Packet framed(std::initializer_list<std::uint8_t> body) {
    Packet p;
    p.bytes[p.size++] = kStart;
    // The body may hold at most four bytes: the six-byte array also takes the start byte and the
    // checksum.
    for (std::uint8_t b : body)
        p.bytes[p.size++] = b;
    // Index 0 is left out, so the start byte never enters the checksum. A position request for
    // motor 2 has the body A2 00, which gives 22 and the packet FF A2 00 22 in hex.
    p.bytes[p.size] = checksum(std::span<const std::uint8_t>(p.bytes.data() + 1, p.size - 1u));
    ++p.size;
    return p;
}

} // namespace

// The identifier is OR-ed in unmasked, so it must be 0 to 31; a higher bit would alter the
// command. Command 5 for motor 2 gives 160 + 2 = 162.
std::uint8_t header(std::int32_t command, std::int32_t id) {
    return static_cast<std::uint8_t>(
        ((static_cast<std::uint32_t>(command) << 5) | static_cast<std::uint32_t>(id)) & 0xFFu);
}

std::uint8_t checksum(std::span<const std::uint8_t> bytes) {
    std::uint8_t sum = 0;
    for (std::uint8_t b : bytes)
        sum ^= b;
    // With the top bit cleared, the result can never equal the start byte.
    return static_cast<std::uint8_t>(sum & 0x7Fu);
}

Packet position_set(std::int32_t id, std::int32_t command, std::int32_t position) {
    return framed({header(command, id), low(position)});
}

Packet position_request(std::int32_t id) {
    return framed({header(kAskPosition, id), 0x00});
}

Packet resolution_request(std::int32_t id) {
    return framed({header(kSetting, id), kAskResolution, 0x00, 0x00});
}

Packet act_down(std::int32_t id) {
    return framed({header(kActDown, id), kActDownCode});
}

Packet set_gain(std::int32_t id, std::int32_t first, std::int32_t second) {
    return framed({header(kSetting, id), kSetGain, low(first), low(second)});
}

Packet set_bound(std::int32_t id, std::int32_t first, std::int32_t second) {
    return framed({header(kSetting, id), kSetBound, low(first), low(second)});
}

Packet set_resolution(std::int32_t id, std::int32_t resolution) {
    return framed({header(kSetting, id), kSetResolution, low(resolution), low(resolution)});
}

Packet power_down() {
    // Act-down for every motor: always the same four bytes.
    Packet p;
    // 0xDF is header(6, 31), and 0x7F is (0xDF ^ 0x20) & 0x7F. The trailing zeros only fill the
    // array, as view() stops at size.
    p.bytes = {kStart, 0xDF, 0x20, 0x7F, 0, 0};
    p.size = 4;
    return p;
}

std::vector<std::uint8_t> positions_packet(std::int32_t command, std::int32_t last,
                                           std::span<const std::int32_t> positions) {
    std::vector<std::uint8_t> out;
    out.reserve(positions.size() + 4);
    out.push_back(kStart);
    out.push_back(header(command, kAllMotors));
    // Adding as unsigned lets the largest value wrap instead of overflowing; 3 is written as 4.
    out.push_back(low(static_cast<std::int32_t>(static_cast<std::uint32_t>(last) + 1u)));
    for (std::int32_t v : positions)
        out.push_back(low(v));
    // Skips the start, header and length bytes. With no positions the span is empty and the
    // checksum is 0.
    out.push_back(checksum(std::span<const std::uint8_t>(out).subspan(3)));
    return out;
}

} // namespace vyr::motor
