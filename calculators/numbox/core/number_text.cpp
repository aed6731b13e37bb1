/*
 * Converts between the calculator's texts and its numbers. val() gathers the digit groups of a
 * loosely typed text, rebuilds them in one strict form and leaves the conversion to from_chars.
 * to_single() then turns away what a float cannot hold, and str() writes a float in a form that
 * val() can read back.
 */
#include "numbox/core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace numbox {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Far beyond the double range either way, and small enough that the decimal-position
// arithmetic below cannot overflow.
constexpr long kExponentCap = 100000;

// Values at or beyond this round to infinity as floats (halfway between FLT_MAX and 2^128).
constexpr double kFloatOverflowEdge = 0x1.ffffffp+127;

// from_chars says only "out of range"; decide between overflow and underflow from the
// position of the first significant digit.
double out_of_range_value(const std::string& int_digits, const std::string& frac_digits,
                          long exponent) {
    // Power of ten of the first nonzero digit: "1" with exponent 400 gives 400 and so infinity,
    // while "0.001" with exponent -400 gives -403 and so zero.
    long magnitude = 0;
    if (auto k = int_digits.find_first_not_of('0'); k != std::string::npos) {
        magnitude = static_cast<long>(int_digits.size() - k) - 1 + exponent;
    } else if (auto f = frac_digits.find_first_not_of('0'); f != std::string::npos) {
        magnitude = -static_cast<long>(f) - 1 + exponent;
    } else {
        return 0.0;
    }
    return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

} // namespace

double val(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (!is_blank(c)) s.push_back(c);
    }

    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    std::string int_digits;
    while (i < s.size() && is_digit(s[i]))
        int_digits.push_back(s[i++]);
    std::string frac_digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i]))
            frac_digits.push_back(s[i++]);
    }
    // An empty text, a lone sign or a lone point ends here as 0, so the canonical form below has
    // at least one typed digit.
    if (int_digits.empty() && frac_digits.empty()) return 0.0;

    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        bool exp_negative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            exp_negative = s[j] == '-';
            ++j;
        }
        while (j < s.size() && is_digit(s[j])) {
            // Capped at each digit, so an exponent of any length stays in range. With no digits
            // after the "e" it stays 0, and "5e" reads as 5.
            exponent = std::min(exponent * 10 + (s[j] - '0'), kExponentCap);
            ++j;
        }
        if (exp_negative) exponent = -exponent;
    }

    const std::string canonical = (int_digits.empty() ? "0" : int_digits) + "." + frac_digits +
                                  "e" + std::to_string(exponent);
    double value = 0.0;
    const auto result =
        std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
    // from_chars leaves value unchanged on this error, so without this step an overflow would read
    // as 0.
    if (result.ec == std::errc::result_out_of_range) {
        value = out_of_range_value(int_digits, frac_digits, exponent);
    }
    return negative ? -value : value;
}

std::optional<float> to_single(double value) {
    // isfinite() is needed for NaN, which would slip through the >= comparison.
    if (!std::isfinite(value) || std::fabs(value) >= kFloatOverflowEdge) return std::nullopt;
    return static_cast<float>(value);
}

std::string str(float value) {
    // Zero of either sign shows as " 0".
    if (value == 0.0f) return " 0";
    std::string text(1, value < 0.0f ? '-' : ' ');
    char buf[32];
    // Seven digits hide the float's binary tail: 0.1f widens to 0.10000000149 and comes out as
    // 0.1, since the general form drops trailing zeros.
    const auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(static_cast<double>(value)),
                                      std::chars_format::general, 7);
    for (const char* p = buf; p != result.ptr; ++p)
        text.push_back(*p == 'e' ? 'E' : *p);
    return text;
}

} // namespace numbox
