#pragma once
// Every action the tallypad state machine knows: the keypad's keys and the
// three menu commands that touch the display.

namespace tallypad {

enum class Key {
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Point,
  Sign,
  Add, Subtract, Multiply, Divide,
  Equals,
  SquareRoot, Square, Percent, Reciprocal, NaturalLog, Sine, Cosine,
  MemoryClear, MemoryRecall, MemoryStore, MemoryAdd,
  Backspace, ClearEntry, Clear,
  Copy, Paste, GroupDigits,
};

constexpr Key digit_key(int digit) { return static_cast<Key>(static_cast<int>(Key::Digit0) + digit); }

}  // namespace tallypad
