#pragma once

namespace numbox::messages {

// Shown in the display instead of a number; the calculator is cleared and keeps running.
inline constexpr const char* kDivisionByZero = "除数不能为零";
inline constexpr const char* kOverflow = "数值溢出";

} // namespace numbox::messages
