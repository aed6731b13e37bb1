/*
 * Translates key codes in two directions over one table. Toolkit key events go through
 * script_key_code, which takes the first row with a matching toolkit key; questions about physical
 * keys go through keysyms_of, which gathers the symbols of every row with the code. Letters,
 * digits and function keys are computed before the table is searched.
 */
#include "platform/key_codes.h"

#include <X11/keysym.h>

#include <array>

namespace vyr::platform {

namespace {

// A code may fill several rows and a toolkit key may be absent, so neither column is a unique key.
// Code 13 has two rows, one for each toolkit key, and keysyms_of(13) therefore lists XK_KP_Enter
// twice, which does not matter to a membership test.
struct KeyRow {
    int code;
    int qt_key;
    std::uint32_t sym;
    std::uint32_t sym2 = 0; // the right-hand key of a pair
};

// Keys whose code is not their character's. Letters and digits keep their ASCII codes
// and are handled apart; function keys F1..F24 are 112..135.
constexpr std::array kKeys{
    KeyRow{8, Qt::Key_Backspace, XK_BackSpace},
    KeyRow{9, Qt::Key_Tab, XK_Tab, XK_ISO_Left_Tab},
    KeyRow{12, Qt::Key_Clear, XK_Clear},
    KeyRow{13, Qt::Key_Return, XK_Return, XK_KP_Enter},
    KeyRow{13, Qt::Key_Enter, XK_KP_Enter},
    KeyRow{16, Qt::Key_Shift, XK_Shift_L, XK_Shift_R},
    KeyRow{17, Qt::Key_Control, XK_Control_L, XK_Control_R},
    KeyRow{18, Qt::Key_Alt, XK_Alt_L, XK_Alt_R},
    KeyRow{19, Qt::Key_Pause, XK_Pause},
    KeyRow{20, Qt::Key_CapsLock, XK_Caps_Lock},
    KeyRow{27, Qt::Key_Escape, XK_Escape},
    KeyRow{32, Qt::Key_Space, XK_space},
    KeyRow{33, Qt::Key_PageUp, XK_Prior, XK_KP_Prior},
    KeyRow{34, Qt::Key_PageDown, XK_Next, XK_KP_Next},
    KeyRow{35, Qt::Key_End, XK_End, XK_KP_End},
    KeyRow{36, Qt::Key_Home, XK_Home, XK_KP_Home},
    KeyRow{37, Qt::Key_Left, XK_Left, XK_KP_Left},
    KeyRow{38, Qt::Key_Up, XK_Up, XK_KP_Up},
    KeyRow{39, Qt::Key_Right, XK_Right, XK_KP_Right},
    KeyRow{40, Qt::Key_Down, XK_Down, XK_KP_Down},
    KeyRow{44, Qt::Key_Print, XK_Print},
    KeyRow{45, Qt::Key_Insert, XK_Insert, XK_KP_Insert},
    KeyRow{46, Qt::Key_Delete, XK_Delete, XK_KP_Delete},
    KeyRow{47, Qt::Key_Help, XK_Help},
    KeyRow{91, Qt::Key_Meta, XK_Super_L, XK_Super_R},
    KeyRow{93, Qt::Key_Menu, XK_Menu},
    KeyRow{106, 0, XK_KP_Multiply},
    KeyRow{107, 0, XK_KP_Add},
    KeyRow{109, 0, XK_KP_Subtract},
    KeyRow{110, 0, XK_KP_Decimal},
    KeyRow{111, 0, XK_KP_Divide},
    KeyRow{144, Qt::Key_NumLock, XK_Num_Lock},
    KeyRow{145, Qt::Key_ScrollLock, XK_Scroll_Lock},
    KeyRow{160, 0, XK_Shift_L},
    KeyRow{161, 0, XK_Shift_R},
    KeyRow{162, 0, XK_Control_L},
    KeyRow{163, 0, XK_Control_R},
    KeyRow{164, 0, XK_Alt_L},
    KeyRow{165, 0, XK_Alt_R},
};

// The range is half open: codes 112 to 135 pass the tests below, and 136 does not.
constexpr int kF1 = 112, kFunctionKeys = 24;

} // namespace

int script_key_code(int key, const QString& text) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key; // same codes as upper-case letters
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
    // F5 is four past F1, giving 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key < Qt::Key_F1 + kFunctionKeys) return kF1 + (key - Qt::Key_F1);
    // Keypad operators and the left/right modifier codes have no toolkit key of their own
    // (qt_key 0): they are known by their X11 symbols only.
    for (const KeyRow& r : kKeys)
        if (r.qt_key != 0 && r.qt_key == key) return r.code;
    // Only the first UTF-16 unit counts: a key typing "é" gives 201, the code of "É".
    return text.isEmpty() ? 0 : text[0].toUpper().unicode();
}

std::vector<std::uint32_t> keysyms_of(int code) {
    // X11 has separate symbols for small and capital letters, so both are returned. Latin capitals
    // have their character code as symbol: 65 gives XK_a and 65.
    if (code >= 'A' && code <= 'Z')
        return {static_cast<std::uint32_t>(XK_a + (code - 'A')), static_cast<std::uint32_t>(code)};
    if (code >= '0' && code <= '9') return {static_cast<std::uint32_t>(code)};
    // Keypad digits are told apart in this direction only: 98 gives XK_KP_2, while script_key_code
    // turns a toolkit digit key into 48 to 57.
    if (code >= 96 && code <= 105) return {static_cast<std::uint32_t>(XK_KP_0 + (code - 96))};
    if (code >= kF1 && code < kF1 + kFunctionKeys)
        return {static_cast<std::uint32_t>(XK_F1 + (code - kF1))};
    // Stays empty for a code without a row, which callers must expect. Code 16 collects both Shift
    // keys, 160 just the left one.
    std::vector<std::uint32_t> out;
    for (const KeyRow& r : kKeys)
        if (r.code == code) {
            out.push_back(r.sym);
            if (r.sym2) out.push_back(r.sym2);
        }
    return out;
}

} // namespace vyr::platform
