/*
 * Translates between operand texts and numbers. read_number() accepts a text only if the whole of
 * it is a number, rebuilds it in a strict form for from_chars and reports overflow apart from bad
 * syntax. general_format() goes the other way: exact_digits() expands the value, round_digits()
 * cuts it to 15 digits, and the decimal exponent then picks fixed or E notation.
 */
#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace sumdesk {
namespace {

// A decimal value 0.d1d2... x 10^exponent; digits carry no leading or trailing
// zeros and are empty for zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// 80 digits lie far below the distance of any extended value from a rounding
// tie, so rounding these digits again equals rounding the exact binary value.
constexpr int kExactDigits = 80;
constexpr int kShownDigits = 15;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void strip_trailing_zeros(std::string& digits) {
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

Decimal exact_digits(long double value) {
  Decimal d;
  d.negative = std::signbit(value);
  if (value == 0.0L) return d;
  char buf[160];
  // to_chars, unlike printf, never writes the locale's decimal separator.
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                 std::chars_format::scientific, kExactDigits - 1);
  const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (is_digit(c)) d.digits += c;
  }
  std::string_view exp = text.substr(e + 1);
  const bool exp_negative = exp.front() == '-';
  if (exp.front() == '+' || exp.front() == '-') exp.remove_prefix(1);
  int magnitude = 0;
  std::from_chars(exp.data(), exp.data() + exp.size(), magnitude);
  // Scientific form has one digit before the point and Decimal has none, hence the extra 1: 123
  // arrives as 1.23e+02 and becomes digits "123" with exponent 3.
  d.exponent = (exp_negative ? -magnitude : magnitude) + 1;
  strip_trailing_zeros(d.digits);
  return d;
}

// Keeps the first `count` digits, rounding half away from zero. A count of 0
// rounds to a unit of the first digit's place; below 0 everything is dropped.
Decimal round_digits(Decimal d, int count) {
  if (count < 0) {
    d.digits.clear();
    return d;
  }
  const auto keep = static_cast<std::size_t>(count);
  if (d.digits.size() > keep) {
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
      std::size_t i = keep;
      // Carries through nines: 0.996 kept to two digits turns "99" into "00", then gains a leading
      // 1 and an exponent of 1, which is the value 1 once the zeros are stripped.
      while (i > 0 && d.digits[i - 1] == '9') {
        d.digits[i - 1] = '0';
        --i;
      }
      if (i == 0) {
        d.digits.insert(0, "1");
        ++d.exponent;
      } else {
        ++d.digits[i - 1];
      }
    }
  }
  strip_trailing_zeros(d.digits);
  return d;
}

std::string digits_or_zero(std::string_view digits) {
  return digits.empty() ? std::string("0") : std::string(digits);
}

}  // namespace

// NaN and infinity fail the comparison as well, so they count as not fitting.
bool fits_double(long double value) {
  // Halfway between the largest double and 2^1024: from there on the value
  // rounds to infinity.
  return std::fabs(value) < 0x1.fffffffffffff8p+1023L;
}

std::string general_format(long double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Zero has no digits and would come out as "0." below; negative zero becomes a plain "0" here
  // too.
  if (value == 0.0L) return "0";

  const Decimal d = round_digits(exact_digits(value), kShownDigits);
  const auto count = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  std::string out = d.negative ? "-" : "";
  // Fixed notation covers 0.0001 up to just below 1E15. 0.0001 is 0.1 x 10^-3, so e is -3, while
  // 1E15 has an e of 16 and takes the E form.
  if (e >= -3 && e <= 15) {
    if (e > 0) {
      std::string whole = d.digits.substr(0, static_cast<std::size_t>(std::min(e, count)));
      // Puts back the zeros stripped earlier: 1200 has digits "12" and an e of 4, so two zeros are
      // added.
      whole.append(static_cast<std::size_t>(e) - whole.size(), '0');
      out += whole;
      if (count > e) out += "." + d.digits.substr(static_cast<std::size_t>(e));
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-e), '0');
      out += d.digits;
    }
  } else {
    out += d.digits.front();
    if (count > 1) out += "." + d.digits.substr(1);
    out += 'E';
    // Steps back to one digit before the point: 0.00001 has an e of -4 and is written 1E-5.
    if (e - 1 < 0) out += '-';
    out += std::to_string(std::abs(e - 1));
  }
  return out;
}

Reading read_number(std::string_view text) {
  Reading invalid;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto skip_blanks = [&] {
    while (i < n && text[i] == ' ') ++i;
  };
  auto scan_digits = [&] {
    const std::size_t begin = i;
    while (i < n && is_digit(text[i])) ++i;
    return text.substr(begin, i - begin);
  };

  skip_blanks();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::string_view whole = scan_digits();
  bool point = false;
  std::string_view fraction;
  if (i < n && text[i] == '.') {
    point = true;
    ++i;
    fraction = scan_digits();
  }
  if (whole.empty() && !point) return invalid;
  bool exp_negative = false;
  std::string_view exp_digits;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
    exp_digits = scan_digits();
    if (exp_digits.empty()) return invalid;
  }
  skip_blanks();
  // Anything left over, such as a second point or a blank between digits, makes the whole text
  // invalid.
  if (i != n) return invalid;

  // Missing parts are filled with 0, so ".5E3" becomes "0.5e3". The sign is kept apart and applied
  // at the end.
  const std::string canonical = digits_or_zero(whole) + "." + digits_or_zero(fraction) + "e" +
                                (exp_negative ? "-" : "") + digits_or_zero(exp_digits);
  long double magnitude = 0.0L;
  const auto res = std::from_chars(canonical.data(), canonical.data() + canonical.size(),
                                   magnitude, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Beyond even the extended range: decide by the decimal order of magnitude.
    long order = 0;
    const std::size_t lead = whole.find_first_not_of('0');
    if (lead != std::string_view::npos) {
      order = static_cast<long>(whole.size() - lead);
    } else {
      const std::size_t lead_fraction = fraction.find_first_not_of('0');
      order = -static_cast<long>(lead_fraction == std::string_view::npos ? 0 : lead_fraction);
    }
    long exponent = 0;
    // Ten or more digits might not fit a long, so a value large enough to settle the direction is
    // used instead.
    if (exp_digits.size() > 9) {
      exponent = 1000000000L;
    } else {
      std::from_chars(exp_digits.data(), exp_digits.data() + exp_digits.size(), exponent);
    }
    order += exp_negative ? -exponent : exponent;
    // "1E5000" has order 5001 and is an overflow; "1E-5000" has order -4999 and reads as 0.
    if (order > 0) return Reading{Reading::Status::Overflow, 0.0};
    magnitude = 0.0L;
  } else if (res.ec != std::errc()) {
    return invalid;
  }
  // Catches a value that fits a long double but not a double, such as 1E400 where long double is
  // the wider type.
  if (!fits_double(magnitude)) return Reading{Reading::Status::Overflow, 0.0};
  const auto value = static_cast<double>(magnitude);
  return Reading{Reading::Status::Ok, negative ? -value : value};
}

std::string right_aligned(std::string text) {
  constexpr std::size_t kWidth = 26;
  // Only shorter texts are padded; a longer one is returned whole, not cut.
  if (text.size() < kWidth) text.insert(0, kWidth - text.size(), ' ');
  return text;
}

}  // namespace sumdesk
