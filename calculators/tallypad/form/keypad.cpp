/*
 * Lays out the tallypad keypad as a compile-time table and hands out a view of it. The form makes
 * one button for each row and sends the row's key to the calculator on a click, so position, size,
 * colour and action all change here and nowhere else.
 */
#include "form/keypad.h"

#include <array>

namespace tallypad {
namespace {

// Shared by the four lower rows; the three wide keys at the top give their own sizes.
constexpr int kW = 33;
constexpr int kH = 29;
constexpr auto R = CaptionColour::Red;
constexpr auto B = CaptionColour::Blue;

// From the second column on, keys step by 35 across and 32 down, leaving gaps of 2 and 3. The
// memory keys stand apart at 9, and the space above them, left of Backspace, is where the form
// puts its memory indicator. The last key ends at 223 + 33 = 256 and 164 + 29 = 193, within the
// form's client area of 266 by 201.
constexpr std::array<KeypadButton, 31> kKeypad{{
    {"SpeedButton25", "Backspace", 48, 31, 97, 30, R, Key::Backspace},
    {"SpeedButton26", "CE", 148, 31, 53, 30, R, Key::ClearEntry},
    {"SpeedButton27", "C", 204, 31, 53, 30, R, Key::Clear},

    {"SpeedButton21", "MC", 9, 68, kW, kH, R, Key::MemoryClear},
    {"SpeedButton2", "7", 48, 68, kW, kH, B, Key::Digit7},
    {"SpeedButton6", "8", 83, 68, kW, kH, B, Key::Digit8},
    {"SpeedButton3", "9", 118, 68, kW, kH, B, Key::Digit9},
    {"SpeedButton4", "/", 153, 68, kW, kH, R, Key::Divide},
    {"SpeedButton17", "Sqrt", 188, 68, kW, kH, B, Key::SquareRoot},
    {"SpeedButton31", "Ln", 223, 68, kW, kH, B, Key::NaturalLog},

    {"SpeedButton22", "MR", 9, 100, kW, kH, R, Key::MemoryRecall},
    {"SpeedButton1", "4", 48, 100, kW, kH, B, Key::Digit4},
    {"SpeedButton8", "5", 83, 100, kW, kH, B, Key::Digit5},
    {"SpeedButton13", "6", 118, 100, kW, kH, B, Key::Digit6},
    {"SpeedButton5", "*", 153, 100, kW, kH, R, Key::Multiply},
    {"SpeedButton18", "Sqr", 188, 100, kW, kH, B, Key::Square},
    {"SpeedButton30", "Sin", 223, 100, kW, kH, B, Key::Sine},

    {"SpeedButton23", "MS", 9, 132, kW, kH, R, Key::MemoryStore},
    {"SpeedButton7", "1", 48, 132, kW, kH, B, Key::Digit1},
    {"SpeedButton14", "2", 83, 132, kW, kH, B, Key::Digit2},
    {"SpeedButton9", "3", 118, 132, kW, kH, B, Key::Digit3},
    {"SpeedButton11", "-", 153, 132, kW, kH, R, Key::Subtract},
    {"SpeedButton28", "1/x", 188, 132, kW, kH, B, Key::Reciprocal},
    {"SpeedButton29", "Cos", 223, 132, kW, kH, B, Key::Cosine},

    {"SpeedButton24", "M+", 9, 164, kW, kH, R, Key::MemoryAdd},
    {"SpeedButton12", "0", 48, 164, kW, kH, B, Key::Digit0},
    {"SpeedButton15", ".", 83, 164, kW, kH, B, Key::Point},
    {"SpeedButton10", "+/-", 118, 164, kW, kH, B, Key::Sign},
    {"SpeedButton16", "+", 153, 164, kW, kH, R, Key::Add},
    {"SpeedButton20", "=", 188, 164, kW, kH, R, Key::Equals},
    {"SpeedButton19", "%", 223, 164, kW, kH, B, Key::Percent},
}};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const KeypadButton> keypad() { return kKeypad; }

}  // namespace tallypad
