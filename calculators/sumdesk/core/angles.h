#pragma once
// Sine, cosine and tangent of an angle in degrees, each worked through the
// sine of its first-quadrant angle so that 30, 90 or 180 degrees come out exact.
#include <optional>

namespace sumdesk {

// Brings an angle of 360 or more below 360, and a small negative angle into
// 0..360; an angle below -360 stays as it is.
long double reduce_degrees(long double angle);

long double sine_degrees(long double reduced);
long double cosine_degrees(long double reduced);
// No value at 90 and 270 degrees.
std::optional<long double> tangent_degrees(long double reduced);

}  // namespace sumdesk
