#pragma once
// The arithmetic of the "num" family. Numbers are 32-bit and wrap around; results that
// pass through floating point are truncated toward zero, never rounded.
#include <cstdint>

namespace vyr {

// The angle brought into 0..359 (whole degrees).
std::int32_t normalise_angle(std::int64_t degrees);

// sin or cos of whole degrees, times factor, truncated.
std::int32_t scaled_sine(std::int32_t degrees, std::int32_t factor);
std::int32_t scaled_cosine(std::int32_t degrees, std::int32_t factor);

// One step of s degrees from angle a toward target t along the shorter way.
std::int32_t change_angle(std::int32_t a, std::int32_t t, std::int32_t s);

// Distance between two points (the root goes through single precision).
std::int32_t get_distance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

// Direction from point 1 to point 2 in screen coordinates: 0 right, 90 up, 180 left,
// 270 down; 180 whenever the points share an x or a y.
std::int32_t get_angle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

// low + (r remainder (high - low)) for a draw r in 0..2^31-1; low when they are equal.
std::int32_t random_between(std::int32_t low, std::int32_t high, std::uint32_t r31);

}  // namespace vyr
