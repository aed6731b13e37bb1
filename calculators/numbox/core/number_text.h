#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace numbox {

// The leading number of a text: blanks anywhere are skipped (so " 1 2 3" reads 123),
// "." is the decimal point, an exponent may follow; 0 when the text does not start with a
// number. A number beyond the double range reads as +/-infinity for the caller to report.
double val(std::string_view text);

// Rounds to the nearest 32-bit float; none when the value is not finite or lies beyond
// the float range.
std::optional<float> to_single(double value);

// A float's text with the first position kept for the sign: " 7", "-5", " 0.3333333",
// " 1.234568E+07". At most 7 significant digits; exponent form below 1E-04 and from 1E+07
// on, where a float no longer has the digits to show.
std::string str(float value);

} // namespace numbox
