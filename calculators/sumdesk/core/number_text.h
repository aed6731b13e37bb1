#pragma once
// Text forms of numbers in sumdesk: the 15-digit general format, the reading
// rule for typed operands, and the display's right alignment by blanks.
#include <string>
#include <string_view>

namespace sumdesk {

// 15 significant digits, half away from zero, trailing zeros dropped; fixed-point
// for decimal exponents -3..15, scientific ("1E15", "1E-5") otherwise.
std::string general_format(long double value);

struct Reading {
  enum class Status { Ok, Invalid, Overflow };
  Status status = Status::Invalid;
  double value = 0.0;
};

// Blanks, sign, digits, optional point and fraction, optional exponent, blanks.
// Read in extended precision and held as a 64-bit float; a value the 64-bit
// float cannot hold is an overflow.
Reading read_number(std::string_view text);

// The display's text: blanks in front up to 26 characters; longer texts as they are.
std::string right_aligned(std::string text);

// True when the extended value rounds to a finite 64-bit float.
bool fits_double(long double value);

}  // namespace sumdesk
