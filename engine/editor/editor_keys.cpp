/*
 * Translates a Qt key and its modifiers into one component message with both parameters, or
 * nothing for keys left to other handling.
 */
#include "editor/editor_keys.h"

namespace vyr::gui::sci {

namespace {

constexpr unsigned kTab = 2327, kBackTab = 2328;
constexpr unsigned kLineDown = 2300, kLineDownExtend = 2301, kLineUp = 2302, kLineUpExtend = 2303;
constexpr unsigned kCharLeft = 2304, kCharRight = 2306, kLineScroll = 2168;

}  // namespace

std::optional<KeyCommand> key_command(int qt_key, Qt::KeyboardModifiers modifiers) {
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    switch (qt_key) {
    case Qt::Key_Tab: return KeyCommand{shift ? kBackTab : kTab, 1, 0};
    // Qt usually reports Shift+Tab as this separate key, so Shift is not consulted.
    case Qt::Key_Backtab: return KeyCommand{kBackTab, 1, 0};
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Shift extends the selection (+1), Control moves by words (+4).
        unsigned m = qt_key == Qt::Key_Left ? kCharLeft : kCharRight;
        // Shift+Control+Left gives 2304 + 1 + 4 = 2309.
        return KeyCommand{m + (shift ? 1u : 0u) + (control ? 4u : 0u), 1, 0};
    }
    case Qt::Key_Down:
    case Qt::Key_Up: {
        const bool down = qt_key == Qt::Key_Down;
        // Shift is tested first, so Shift+Control extends the selection rather than scrolling.
        if (shift) return KeyCommand{down ? kLineDownExtend : kLineUpExtend, 1, 0};
        // The first parameter counts columns, the second lines; -1 scrolls up.
        if (control) return KeyCommand{kLineScroll, 0, down ? 1 : -1};
        return KeyCommand{down ? kLineDown : kLineUp, 1, 0};
    }
    default: return std::nullopt;
    }
}

}  // namespace vyr::gui::sci
