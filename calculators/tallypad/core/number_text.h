#pragma once
// Text forms of numbers on the tallypad display: the 15-digit general format,
// the result form with its trailing point, the reading rule, and digit grouping.
#include <string>
#include <string_view>

namespace tallypad {

// 15 significant digits, half away from zero, trailing zeros dropped; fixed-point
// for decimal exponents -3..15, scientific ("1.5E20", "1E-5") otherwise.
std::string general_format(long double value);

// The general format with a "." appended when it has none ("5.", "1E15.").
std::string number_text(long double value);

struct Reading {
  enum class Status { Ok, Invalid, Overflow };
  Status status = Status::Invalid;
  double value = 0.0;
};

// Blanks, sign, digits, optional point and fraction, optional exponent, blanks.
// The text is read in extended precision and then held as a 64-bit float;
// a value the 64-bit float cannot hold is an overflow.
Reading read_number(std::string_view text);

// "#,##0.00": thousands grouped by ",", exactly two decimals, half away from zero.
std::string grouped_two_decimals(double value);

// True when the extended value rounds to a finite 64-bit float.
bool fits_double(long double value);

}  // namespace tallypad
