/*
 * Lays out the sumdesk keypad as one constant table and hands out a view of it. The form walks the
 * table once, making a button for each row and wiring its click to the row's key, so a button is
 * moved, recoloured or given another key by editing its row.
 */
#include "form/keypad.h"

#include <array>

namespace sumdesk {
namespace {

constexpr auto K = CaptionColour::Black;
constexpr auto R = CaptionColour::Red;
constexpr auto G = CaptionColour::Green;

// Columns step by 72 and rows by 40, so buttons of 57 by 33 leave gaps of 15 and 7, and the last
// column ends at 320 + 57 = 377. The count must match the rows: a larger one adds blank, disabled
// buttons at the top left corner.
const std::array<KeypadButton, 30> kKeypad{{
    {"Button25", "!", 32, 64, 21, K, Key::Factorial},
    {"Button26", "π", 104, 64, 21, K, Key::Pi},
    {"Button27", "←", 176, 64, 21, K, Key::Backspace},
    {"Button28", "CE", 248, 64, 21, R, Key::ClearEntry},
    {"Button29", "C", 320, 64, 21, R, Key::Clear},

    {"Button16", "sin(x)", 32, 104, 16, K, Key::Sine},
    {"Button17", "cos(x)", 104, 104, 16, K, Key::Cosine},
    {"Button18", "tan(x)", 176, 104, 16, K, Key::Tangent},
    {"Button19", "√X", 248, 104, 21, K, Key::SquareRoot},
    {"Button24", "1/x", 320, 104, 21, K, Key::Reciprocal},

    {"Button7", "7", 32, 144, 29, K, Key::Digit7},
    {"Button8", "8", 104, 144, 29, K, Key::Digit8},
    {"Button9", "9", 176, 144, 29, K, Key::Digit9},
    {"Button12", "÷", 248, 144, 29, K, Key::Divide},
    {"Button21", "x^y", 320, 144, 21, K, std::nullopt},

    {"Button4", "4", 32, 184, 29, K, Key::Digit4},
    {"Button5", "5", 104, 184, 29, K, Key::Digit5},
    {"Button6", "6", 176, 184, 29, K, Key::Digit6},
    {"Button13", "×", 248, 184, 29, K, Key::Multiply},
    {"Button22", "x^3", 320, 184, 21, K, Key::Cube},

    {"Button1", "1", 32, 224, 29, K, Key::Digit1},
    {"Button2", "2", 104, 224, 29, K, Key::Digit2},
    {"Button3", "3", 176, 224, 29, G, Key::Digit3},
    {"Button14", "-", 248, 224, 29, K, Key::Subtract},
    {"Button23", "x^2", 320, 224, 21, K, Key::Square},

    {"Button0", "0", 32, 264, 29, K, Key::Digit0},
    {"Button10", "+/-", 104, 264, 29, K, Key::Sign},
    {"Button11", " .", 176, 264, 29, K, Key::Point},
    {"Button30", "+", 248, 264, 29, R, Key::Add},
    {"Button15", "=", 320, 264, 29, K, Key::Equals},
}};

}  // namespace

// The span points into static storage, so callers may keep it.
std::span<const KeypadButton> keypad() { return kKeypad; }

}  // namespace sumdesk
