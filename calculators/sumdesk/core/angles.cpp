/*
 * Maps an angle to its quadrant, takes the sine of an angle between 0 and 90 there and applies the
 * quadrant's sign. The angle should go through reduce_degrees() first, since the branches assume 0
 * to 360.
 */
#include "core/angles.h"

#include <cmath>
#include <numbers>

namespace sumdesk {
namespace {

long double s(long double degrees) {
  return std::sin(degrees * std::numbers::pi_v<long double> / 180.0L);
}

}  // namespace

long double reduce_degrees(long double angle) {
  // For 750 the quotient truncates to 2, which leaves 30; the next line turns -30 into 330.
  if (angle >= 360.0L) angle -= std::trunc(angle / 360.0L) * 360.0L;
  if (angle < 0.0L) angle += (std::trunc(angle / 360.0L) + 1.0L) * 360.0L;
  return angle;
}

long double sine_degrees(long double a) {
  if (a <= 90.0L) return s(a);
  if (a <= 180.0L) return s(180.0L - a);
  if (a <= 270.0L) return -s(a - 180.0L);
  return -s(360.0L - a);
}

long double cosine_degrees(long double a) {
  if (a <= 90.0L) return s(90.0L - a);
  if (a <= 180.0L) return -s(a - 90.0L);
  if (a <= 270.0L) return -s(270.0L - a);
  return s(a - 270.0L);
}

std::optional<long double> tangent_degrees(long double a) {
  // Checked first because the cosine used as divisor would be s(0), a division by zero.
  if (a == 90.0L || a == 270.0L) return std::nullopt;
  if (a < 90.0L) return s(a) / s(90.0L - a);
  if (a <= 180.0L) return s(180.0L - a) / -s(a - 90.0L);
  if (a < 270.0L) return -s(a - 180.0L) / -s(270.0L - a);
  return -s(360.0L - a) / s(a - 270.0L);
}

}  // namespace sumdesk
