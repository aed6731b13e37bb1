#pragma once

namespace twinsum::messages {

// Shown before the program ends on a zero divisor; the wording promises the end.
inline constexpr const char* kZeroDivisor = "除数不能为零,程序将退出,请重新运行.";

// The faults below keep the program running: the user only has to fix the number.
inline constexpr const char* kNegativeRoot = "负数不能开方,请重新输入.";
inline constexpr const char* kOutOfRange = "计算结果超出数值范围,请重新输入.";

inline constexpr const char* kAbout =
    "两数计算器  作者: 小舟  2005年  E-mail: xiaozhou@example.com";

} // namespace twinsum::messages
