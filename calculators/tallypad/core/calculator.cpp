#include "core/calculator.h"

#include <cmath>

#include "core/number_text.h"

namespace tallypad {
namespace {

Fault overflow() { return Fault{"Floating point overflow."}; }

// Reads a number the way every key does. On failure `out` keeps its value and
// the key stops: the error box replaces what the rest of the key would do.
std::optional<Fault> read(std::string_view text, double& out) {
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
  return Fault{"'" + std::string(text) + "' is not a valid floating point value."};
}

// Beyond this the x87 sine and cosine give up; the calculator shows 0 there.
constexpr double kTrigLimit = 0x1p63;

}  // namespace

Calculator::Calculator() = default;

std::optional<Fault> Calculator::press(Key key) {
  switch (key) {
    case Key::Digit0: case Key::Digit1: case Key::Digit2: case Key::Digit3: case Key::Digit4:
    case Key::Digit5: case Key::Digit6: case Key::Digit7: case Key::Digit8: case Key::Digit9:
      return digit(static_cast<int>(key) - static_cast<int>(Key::Digit0));
    case Key::Point:
      // The entry form already ends with ".", so only the mode changes.
      fraction_mode_ = true;
      return std::nullopt;
    case Key::Sign:
      sign();
      return std::nullopt;
    case Key::Add: return operation(1);
    case Key::Subtract: return operation(2);
    case Key::Multiply: return operation(3);
    case Key::Divide: return operation(4);
    case Key::Equals: return equals();
    case Key::SquareRoot: case Key::Square: case Key::Percent: case Key::Reciprocal:
    case Key::NaturalLog: case Key::Sine: case Key::Cosine:
      return function(key);
    case Key::MemoryClear:
      // "." reads back as 0, so M+ after MC adds nothing.
      memory_text_ = ".";
      memory_marked_ = false;
      return std::nullopt;
    case Key::MemoryRecall:
      display_ = memory_text_;
      new_number_ = true;
      return std::nullopt;
    case Key::MemoryStore:
      memory_text_ = display_;
      memory_marked_ = true;
      new_number_ = true;
      return std::nullopt;
    case Key::MemoryAdd: return memory_add();
    case Key::Backspace:
      backspace();
      return std::nullopt;
    case Key::ClearEntry:
    case Key::Clear:
      display_ = "0.";
      return std::nullopt;
    case Key::Copy:
      copy_buffer_ = display_;
      return std::nullopt;
    case Key::Paste:
      display_ = copy_buffer_;
      return std::nullopt;
    case Key::GroupDigits: return group_digits();
  }
  return std::nullopt;
}

std::optional<Fault> Calculator::digit(int d) {
  const char c = static_cast<char>('0' + d);
  if (new_number_) {
    display_ = std::string(1, c) + ".";
    new_number_ = false;
    fraction_mode_ = false;
  } else if (fraction_mode_) {
    display_ += c;
  } else if (display_ == "0.") {
    display_ = std::string(1, c) + ".";
  } else {
    if (!display_.empty()) display_.pop_back();
    display_ += c;
    display_ += '.';
  }
  digit_typed_ = true;
  if (equals_state_ == 1) {
    // Typing after "=" abandons the operation a repeated "=" would redo.
    pending_op_ = 0;
    equals_state_ = 0;
  }
  return std::nullopt;
}

std::optional<Fault> Calculator::operation(int code) {
  // An operator never completes the pending one: it only takes a new left operand.
  if (auto fault = read(display_, first_operand_)) return fault;
  pending_op_ = code;
  new_number_ = true;
  if (equals_state_ == 1) equals_state_ = 2;
  return std::nullopt;
}

std::optional<Fault> Calculator::equals() {
  if (pending_op_ < 1 || pending_op_ > 4) return std::nullopt;
  if (digit_typed_) {
    if (auto fault = read(display_, last_entered_)) return fault;
    second_operand_ = last_entered_;
  } else {
    // A repeated "=": the shown result becomes the left operand.
    second_operand_ = last_entered_;
    if (auto fault = read(display_, first_operand_)) return fault;
  }
  if (pending_op_ == 4 && second_operand_ == 0.0) {
    // Division by zero shows 0 without a message, like the other domain faults.
    display_ = "0.";
  } else {
    // Extended precision, not rounded to 64 bits: a result beyond the double
    // range is still shown, and only reading it back reports the overflow.
    const long double a = first_operand_;
    const long double b = second_operand_;
    long double result = 0.0L;
    switch (pending_op_) {
      case 1: result = a + b; break;
      case 2: result = a - b; break;
      case 3: result = a * b; break;
      default: result = a / b; break;
    }
    display_ = number_text(result);
  }
  equals_state_ = 1;
  new_number_ = true;
  digit_typed_ = false;
  return std::nullopt;
}

std::optional<Fault> Calculator::function(Key key) {
  double x = 0.0;
  if (auto fault = read(display_, x)) return fault;
  const long double lx = x;
  long double result = 0.0L;
  // Outside a function's domain the display shows 0 without a message, so a
  // mistyped key never interrupts the user with a box.
  switch (key) {
    case Key::SquareRoot: result = x < 0.0 ? 0.0L : std::sqrt(lx); break;
    case Key::Square: result = lx * lx; break;
    case Key::Percent: result = lx * 100.0L; break;
    case Key::Reciprocal: result = x == 0.0 ? 0.0L : 1.0L / lx; break;
    case Key::NaturalLog: result = x <= 0.0 ? 0.0L : std::log(lx); break;
    case Key::Sine: result = std::fabs(x) >= kTrigLimit ? 0.0L : std::sin(lx); break;
    case Key::Cosine: result = std::fabs(x) >= kTrigLimit ? 0.0L : std::cos(lx); break;
    default: return std::nullopt;
  }
  if (!fits_double(result)) return overflow();
  display_ = number_text(static_cast<double>(result));
  new_number_ = true;
  equals_state_ = 0;
  pending_op_ = 0;
  return std::nullopt;
}

std::optional<Fault> Calculator::memory_add() {
  double stored = 0.0;
  if (auto fault = read(memory_text_, stored)) return fault;
  double shown = 0.0;
  if (auto fault = read(display_, shown)) return fault;
  // The sum is only shown; the memory keeps its text.
  display_ = number_text(static_cast<long double>(stored) + static_cast<long double>(shown));
  new_number_ = true;
  return std::nullopt;
}

std::optional<Fault> Calculator::group_digits() {
  if (new_number_) return std::nullopt;
  double x = 0.0;
  if (auto fault = read(display_, x)) return fault;
  display_ = grouped_two_decimals(x);
  new_number_ = true;
  return std::nullopt;
}

void Calculator::sign() {
  // The toggle belongs to the calculator, not to the number shown.
  if (!sign_toggle_) {
    display_.insert(0, "-");
    sign_toggle_ = true;
  } else {
    const std::size_t minus = display_.find('-');
    if (minus != std::string::npos) display_.erase(minus, 1);
    sign_toggle_ = false;
  }
}

void Calculator::backspace() {
  const std::size_t n = display_.size();
  if (n == 2) {
    display_ = "0.";
    fraction_mode_ = false;
    return;
  }
  if (!display_.empty()) {
    if (display_.back() != '.') {
      display_.pop_back();
    } else if (n >= 2) {
      display_.erase(n - 2, 1);
    }
  }
  // An empty display (after MR or Paste of nothing) has no number to read;
  // backspace turns it into the start-up display so every key works again.
  if (display_.empty()) {
    display_ = "0.";
    fraction_mode_ = false;
  }
}

}  // namespace tallypad
