#pragma once
// Every action the sumdesk state machine knows. The power key is shown on the
// form but disabled, so it has no action here.

namespace sumdesk {

enum class Key {
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Point,
  Sign,
  Add, Subtract, Multiply, Divide,
  Equals,
  Factorial, Pi, Backspace, ClearEntry, Clear,
  Sine, Cosine, Tangent,
  SquareRoot, Reciprocal, Square, Cube,
};

constexpr Key digit_key(int digit) { return static_cast<Key>(static_cast<int>(Key::Digit0) + digit); }

}  // namespace sumdesk
