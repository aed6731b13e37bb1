#pragma once

namespace numbox {

// The keypad, numbered as the buttons of its one control array; the number is the key's
// identity, its caption only a label.
enum class Key : int {
    Digit0 = 0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Point = 10,
    Equals = 11,
    Add = 12,
    Subtract = 13,
    Multiply = 14,
    Divide = 15,
    Clear = 16,
    Sign = 17,
};

inline constexpr int kKeyCount = 18;

inline constexpr Key digit_key(int digit) {
    return static_cast<Key>(digit);
}
inline constexpr bool is_digit_key(Key key) {
    return static_cast<int>(key) <= 9;
}
inline constexpr bool is_operator_key(Key key) {
    return key == Key::Add || key == Key::Subtract || key == Key::Multiply || key == Key::Divide;
}

} // namespace numbox
