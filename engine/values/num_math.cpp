/*
 * Does the arithmetic behind the "num" family on 32-bit integers that wrap around instead of
 * overflowing. Sums, differences and products pass through unsigned helpers, and floating-point
 * results come back through one truncating conversion. Angles are whole degrees, brought into
 * 0..359 before they are compared or returned.
 */
#include "values/num_math.h"

#include <climits>
#include <cmath>
#include <numbers>

namespace vyr {

namespace {

// Signed overflow is undefined in C++, so the helpers below compute unsigned and convert back:
// add32(2147483647, 1) gives -2147483648.
std::int32_t wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }
std::int32_t add32(std::int32_t a, std::int32_t b) {
    return wrap(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t sub32(std::int32_t a, std::int32_t b) {
    return wrap(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t mul32(std::int32_t a, std::int32_t b) {
    return wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Truncation toward zero, keeping the low 32 bits as integer expressions do. A value
// that has no integer (the root of a negative sum) gives the smallest integer, as the
// processor's own conversion does.
std::int32_t truncate(double v) {
    // The limit lies just under 2^63, so the cast to 64 bits below is always defined.
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return INT_MIN;
    return wrap(static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))));
}

double radians(std::int32_t degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

std::int32_t normalise_angle(std::int64_t degrees) {
    // The remainder keeps the sign of its dividend: -90 stays -90 and becomes 270.
    std::int64_t r = degrees % 360;
    return static_cast<std::int32_t>(r < 0 ? r + 360 : r);
}

std::int32_t scaled_sine(std::int32_t degrees, std::int32_t factor) {
    // The fraction is dropped, not rounded: 45 degrees with factor 100 gives 70, and with factor 1
    // gives 0.
    return truncate(std::sin(radians(degrees)) * factor);
}

std::int32_t scaled_cosine(std::int32_t degrees, std::int32_t factor) {
    return truncate(std::cos(radians(degrees)) * factor);
}

std::int32_t change_angle(std::int32_t a, std::int32_t t, std::int32_t s) {
    // Steps by s in the shorter direction towards t, upwards on a tie of 180. From 350 to 10 the
    // difference -340 normalises to 20, so a step of 5 gives 355.
    if (normalise_angle(sub32(t, a)) <= 180) return normalise_angle(add32(a, s));
    return normalise_angle(sub32(a, s));
}

std::int32_t get_distance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    const std::int32_t dx = sub32(x2, x1), dy = sub32(y2, y1);
    const std::int32_t sum = add32(mul32(dx, dx), mul32(dy, dy));
    const auto root = static_cast<float>(std::sqrt(static_cast<double>(sum)));
    return truncate(root);
}

std::int32_t get_angle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    const auto dx = static_cast<float>(sub32(x1, x2));
    const auto dy = static_cast<float>(sub32(y1, y2));
    float a = 90.0f;
    if (dx != 0.0f && dy != 0.0f)
        a = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) *
                                   180.0 / std::numbers::pi +
                               90.0);
    const std::int32_t n = normalise_angle(static_cast<std::int64_t>(a));
    // Turns the angle so that it grows anticlockwise when y points down: from (0, 0) to (10, -10),
    // a is 225 and the result 45. With n in 0..359 this is never below -89, so adding 360 once is
    // enough.
    std::int32_t r = 360 - n - 90;
    if (r < 0) r += 360;
    return r;
}

std::int32_t random_between(std::int32_t low, std::int32_t high, std::uint32_t r31) {
    if (low == high) return low;
    // The remainder takes the sign of the draw, which is never negative.
    const std::int32_t span = sub32(high, low);
    const auto r = static_cast<std::int32_t>(r31 & 0x7FFFFFFFu);
    // For low 1 and high 7 the remainder is 0..5 and the result 1..6, so high itself is not drawn.
    // Equal bounds returned earlier, which keeps the divisor from being zero.
    return add32(low, r % span);
}

}  // namespace vyr
