#pragma once

#include <string>
#include <string_view>

namespace twinsum {

// Reads a text box the way the user expects a plain calculator to: the number at the
// start of the text, blanks ignored, "." always the decimal point, an optional exponent;
// anything else reads as 0. A number too large for a double reads as +/-infinity so the
// caller can report it instead of computing with it.
double val(std::string_view text);

// A double as the result labels show it: at most 15 significant digits, exponent form
// ("1E+15", "6.12323399573677E-17") outside the plain range, always "." as the point.
// Only finite values are meaningful here.
std::string number_to_text(double value);

} // namespace twinsum
