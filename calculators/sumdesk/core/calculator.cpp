/*
 * Runs a keypad calculator in which keys edit an operand text or compute a value, and show()
 * redraws the display from shown_value_. enter() appends to the first text until an operator is
 * pending and to the second after that; equals() works on both and stores the result as the new
 * first text. second_typed_ decides whether equals() reads a new second operand or reuses the last
 * one, and result_shown_ makes the next digit start over. Steps that can fail hand a Fault back
 * through press().
 */
#include "core/calculator.h"

#include <cmath>

#include "core/angles.h"
#include "core/number_text.h"

namespace sumdesk {
namespace {

constexpr const char* kPiText = "3.1415926535897932384626433832795";
constexpr int kPointCode = 10;

Fault refused(const char* message) { return Fault{Fault::Kind::Domain, message}; }
Fault overflow() { return Fault{Fault::Kind::Conversion, "Floating point overflow."}; }

// Reads an operand text; on failure `out` keeps its value and the key stops.
std::optional<Fault> read(const std::string& text, double& out) {
  const Reading reading = read_number(text);
  switch (reading.status) {
    case Reading::Status::Ok:
      out = reading.value;
      return std::nullopt;
    case Reading::Status::Overflow:
      return overflow();
    case Reading::Status::Invalid:
      break;
  }
  return Fault{Fault::Kind::Conversion, "'" + text + "' is not a valid floating point value."};
}

}  // namespace

// Turns the empty first text into "0". Later digits are appended to it, so typing 5 gives "05",
// which still reads as 5.
Calculator::Calculator() { press(Key::Digit0); }

std::optional<Fault> Calculator::press(Key key) {
  switch (key) {
    case Key::Digit0: case Key::Digit1: case Key::Digit2: case Key::Digit3: case Key::Digit4:
    case Key::Digit5: case Key::Digit6: case Key::Digit7: case Key::Digit8: case Key::Digit9:
      return enter(static_cast<int>(key) - static_cast<int>(Key::Digit0));
    case Key::Point: {
      // A second point in one operand is ignored.
      if (point_typed_) return std::nullopt;
      if (auto fault = enter(kPointCode)) return fault;
      // Set after enter(), because a point typed on a shown result goes through clear_all(), which
      // resets this flag.
      point_typed_ = true;
      return std::nullopt;
    }
    case Key::Sign:
      sign();
      return std::nullopt;
    case Key::Add: return operation(1);
    case Key::Subtract: return operation(2);
    case Key::Multiply: return operation(3);
    case Key::Divide: return operation(4);
    case Key::Equals: return equals();
    case Key::Pi:
      pi();
      return std::nullopt;
    case Key::Backspace: return backspace();
    case Key::ClearEntry:
      clear_entry();
      return std::nullopt;
    case Key::Clear:
      clear_all();
      return std::nullopt;
    case Key::Sine: case Key::Cosine: case Key::Tangent:
      return trigonometry(key);
    case Key::Factorial: case Key::SquareRoot: case Key::Reciprocal: case Key::Square:
    case Key::Cube:
      return one_operand(key);
  }
  return std::nullopt;
}

std::optional<Fault> Calculator::enter(int code) {
  if (result_shown_) {
    // A digit after a result starts afresh.
    clear_all();
    result_shown_ = false;
  }
  const char c = code == kPointCode ? '.' : static_cast<char>('0' + code);
  if (pending_op_ == 0) {
    first_text_ += c;
    if (auto fault = read(first_text_, shown_value_)) return fault;
    // While the first operand is typed the second mirrors it, so "5 + =" adds 5.
    second_operand_ = shown_value_;
    // Redrawn from the number, so "05." shows as 5 and the point appears only once a nonzero digit
    // follows it.
    show();
    if (code != kPointCode) second_typed_ = false;
  } else {
    second_text_ += c;
    if (auto fault = read(second_text_, shown_value_)) return fault;
    show();
    // A point alone is no second operand yet.
    if (code != kPointCode) second_typed_ = true;
  }
  return std::nullopt;
}

std::optional<Fault> Calculator::operation(int code) {
  std::optional<Fault> refusal;
  // Without a typed second operand the new operator just replaces the pending one: 5 + * leaves
  // the multiplication waiting.
  if (pending_op_ > 0 && second_typed_) {
    // Chains evaluate strictly left to right.
    refusal = equals();
    // A Domain refusal does not stop here: the new operator is still stored and the refusal is
    // returned at the end.
    if (refusal && refusal->kind == Fault::Kind::Conversion) return refusal;
  }
  pending_op_ = code;
  point_typed_ = false;
  // equals() has set this flag; left on, it would make the next digit clear the first operand and
  // the operator.
  result_shown_ = false;
  return refusal;
}

std::optional<Fault> Calculator::equals() {
  result_shown_ = true;
  double first = 0.0;
  if (auto fault = read(first_text_, first)) return fault;
  // Otherwise the last second operand is used again: 5 + 3 = shows 8, and another = reads "8" as
  // the first text, adds 3 and shows 11.
  if (second_typed_) {
    if (auto fault = read(second_text_, second_operand_)) return fault;
  }
  const long double a = first;
  const long double b = second_operand_;
  long double result = 0.0L;
  switch (pending_op_) {
    case 0:
      shown_value_ = first;
      show();
      return std::nullopt;
    case 1: result = a + b; break;
    case 2: result = a - b; break;
    case 3: result = a * b; break;
    default:
      if (second_operand_ == 0.0) return refused("0 不能做除数");
      result = a / b;
      break;
  }
  // A result the 64-bit float cannot hold is reported before the display changes.
  if (!fits_double(result)) return overflow();
  shown_value_ = static_cast<double>(result);
  show();
  second_typed_ = false;
  // The next first operand is the result's 15-digit text, read back later.
  first_text_ = general_format(shown_value_);
  second_text_ = "0";
  point_typed_ = false;
  return std::nullopt;
}

std::optional<Fault> Calculator::one_operand(Key key) {
  const double v = shown_value_;
  const long double x = v;
  long double result = 0.0L;
  switch (key) {
    case Key::SquareRoot:
      if (v < 0.0) return refused("负数不能开根号");
      result = std::sqrt(x);
      break;
    case Key::Reciprocal:
      if (v == 0.0) return refused("0 不能求倒数");
      result = 1.0L / x;
      break;
    case Key::Square:
      // Written as a negated range so that NaN is refused too. The bound keeps the square below
      // 1e300, within the double limit of about 1.8e308.
      if (!(v > -1e150 && v < 1e150)) return refused("结果超出运算范围，不能计算");
      result = x * x;
      break;
    case Key::Cube:
      if (!(v > -1e100 && v < 1e100)) return refused("结果超出运算范围，不能计算");
      result = x * x * x;
      break;
    case Key::Factorial: {
      // 169! is the largest that a 64-bit float holds.
      if (v < 0.0 || v >= 170.0) return refused("结果超出运算范围，不能计算");
      if (std::trunc(v) != v) return refused("小数不能计算阶乘");
      // By now v is a whole number from 0 to 169, so the cast to int below is exact. For 0 and 1
      // the loop does not run and the result stays 1.
      result = 1.0L;
      for (int i = 2; i <= static_cast<int>(v); ++i) result *= i;
      break;
    }
    default:
      return std::nullopt;
  }
  if (!fits_double(result)) return overflow();
  store_result(static_cast<double>(result));
  result_shown_ = true;
  return std::nullopt;
}

std::optional<Fault> Calculator::trigonometry(Key key) {
  result_shown_ = true;
  const long double angle = reduce_degrees(shown_value_);
  if (key == Key::Sine) {
    store_result(static_cast<double>(sine_degrees(angle)));
    return std::nullopt;
  }
  if (key == Key::Cosine) {
    store_result(static_cast<double>(cosine_degrees(angle)));
    return std::nullopt;
  }
  const std::optional<long double> tangent = tangent_degrees(angle);
  if (!tangent) {
    // The value stays, but it still becomes the operand like any result.
    store_result(shown_value_);
    return refused("不能求正切");
  }
  if (!fits_double(*tangent)) return overflow();
  store_result(static_cast<double>(*tangent));
  return std::nullopt;
}

// The result replaces the operand being worked on. After 2 + 9 and the square root key,
// second_operand_ becomes 3 and second_typed_ goes off, so equals() uses that 3 and shows 5.
void Calculator::store_result(double value) {
  shown_value_ = value;
  show();
  if (second_typed_) {
    second_operand_ = shown_value_;
    second_text_ = "0";
    second_typed_ = false;
  } else {
    first_text_ = general_format(shown_value_);
  }
}

void Calculator::sign() {
  // Works on the number and rewrites the text from it, so "05" becomes "-5" and a following 7
  // gives "-57". A negated zero still shows as "0", because general_format() drops its sign.
  shown_value_ = -shown_value_;
  if (second_typed_) {
    second_operand_ = shown_value_;
    second_text_ = general_format(shown_value_);
  } else {
    first_text_ = general_format(shown_value_);
  }
  show();
}

void Calculator::pi() {
  if (pending_op_ == 0) {
    first_text_ = kPiText;
  } else {
    second_text_ = kPiText;
    // Makes the constant count as typed, so that equals() reads this text instead of reusing the
    // previous operand.
    second_typed_ = true;
  }
  read(kPiText, shown_value_);  // a constant that always reads
  show();
}

void Calculator::clear_entry() {
  if (second_typed_) {
    second_text_ = "0";
    second_operand_ = 0.0;
  } else {
    first_text_ = "0";
  }
  shown_value_ = 0.0;
  show();
}

void Calculator::clear_all() {
  // The texts become "0" rather than empty, because read_number() rejects an empty text.
  first_text_ = "0";
  second_text_ = "0";
  shown_value_ = 0.0;
  point_typed_ = false;
  pending_op_ = 0;
  second_typed_ = false;
  show();
}

std::optional<Fault> Calculator::backspace() {
  if (second_typed_) return std::nullopt;
  // Typed text usually has a leading zero: "057" is cut to "05" here, while "05" falls through and
  // is cut to "0" below.
  if (first_text_.size() > 2) {
    first_text_.pop_back();
    if (auto fault = read(first_text_, shown_value_)) return fault;
    show();
    return std::nullopt;
  }
  double value = 0.0;
  if (auto fault = read(first_text_, value)) return fault;
  if (value > 0.0) first_text_.pop_back();
  // A short text would otherwise end empty ("5" after a result) or keep a
  // negative number on the display while the text says "0" ("-5"): both
  // become a plain 0, in the text and on the display alike.
  if (value <= 0.0 || first_text_.empty()) first_text_ = "0";
  if (auto fault = read(first_text_, shown_value_)) return fault;
  show();
  return std::nullopt;
}

void Calculator::show() { display_ = right_aligned(general_format(shown_value_)); }

}  // namespace sumdesk
