/*
 * Holds the keypad as a constant table in twips, one row for each key, which keypad() hands out as
 * a view without copying.
 */
#include "numbox/form/keypad_layout.h"

namespace numbox {
namespace {

constexpr int kKeyWidth = 375;
constexpr int kKeyHeight = 495;
constexpr double kKeyFont = 14.25;

constexpr KeyDef key(Key k, const char* caption, int left, int top, double points = kKeyFont) {
    return {k, caption, {left, top, kKeyWidth, kKeyHeight}, points};
}

// Columns step by 720 twips, or 48 pixels. Each row names its Key outright, so reordering rows
// does not change what a key does. The clear key runs from 1680 down to 3735 and ends above the
// equals key at 4080.
constexpr KeyDef kKeypad[] = {
    key(Key::Digit7, "7", 240, 1680),
    key(Key::Digit8, "8", 960, 1680),
    key(Key::Digit9, "9", 1680, 1680),
    key(Key::Divide, "/", 2400, 1680),
    {Key::Clear, "清    除", {3120, 1680, kKeyWidth, 2055}, kKeyFont},
    key(Key::Digit4, "4", 240, 2400),
    key(Key::Digit5, "5", 960, 2400),
    key(Key::Digit6, "6", 1680, 2400),
    key(Key::Multiply, "*", 2400, 2400),
    key(Key::Digit1, "1", 240, 3240),
    key(Key::Digit2, "2", 960, 3240),
    key(Key::Digit3, "3", 1680, 3240),
    key(Key::Subtract, "-", 2400, 3240),
    key(Key::Digit0, "0", 240, 4080),
    key(Key::Sign, "+/-", 960, 4080, 9.0),
    key(Key::Point, ".", 1680, 4080),
    key(Key::Add, "+", 2400, 4080),
    key(Key::Equals, "=", 3120, 4080),
};

} // namespace

std::span<const KeyDef> keypad() {
    return kKeypad;
}

} // namespace numbox
