#pragma once
// Command packets of the serial servo motors ("aimotor"). Every packet starts with 0xFF;
// every value is written as its low 8 bits; the last byte is a seven-bit checksum.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vyr::motor {

inline constexpr std::uint8_t kStart = 0xFF;
inline constexpr std::int32_t kAllMotors = 31; // the identifier that addresses every motor

// A packet of fixed length, built without touching the heap.
struct Packet {
    std::array<std::uint8_t, 6> bytes{};
    std::uint8_t size = 0;
    std::span<const std::uint8_t> view() const { return {bytes.data(), size}; }
};

// The command number in the top three bits, the motor identifier in the low five.
std::uint8_t header(std::int32_t command, std::int32_t id);
// The exclusive-or of the bytes, low seven bits.
std::uint8_t checksum(std::span<const std::uint8_t> bytes);

Packet position_set(std::int32_t id, std::int32_t command, std::int32_t position);
Packet position_request(std::int32_t id);
Packet resolution_request(std::int32_t id);
Packet act_down(std::int32_t id);
Packet set_gain(std::int32_t id, std::int32_t first, std::int32_t second);
Packet set_bound(std::int32_t id, std::int32_t first, std::int32_t second);
Packet set_resolution(std::int32_t id, std::int32_t resolution);
Packet power_down();

// Positions for all motors in one packet: header for every motor, the length byte the
// script gives (`last` + 1, written as given), the positions, and a checksum over the
// positions only.
std::vector<std::uint8_t> positions_packet(std::int32_t command, std::int32_t last,
                                           std::span<const std::int32_t> positions);

} // namespace vyr::motor
