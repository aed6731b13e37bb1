/*
 * Answers whether a key or button is down by asking the X server anew on each call, with nothing
 * cached. Buttons are read from the pointer's mask; for keys, the server's bitmap of pressed
 * keycodes is matched through the current keyboard mapping against the symbols from keysyms_of. A
 * failed request reads as not down.
 */
#include "platform/keyboard_state.h"

#include <algorithm>
#include <vector>

#include "platform/key_codes.h"
#include "platform/x11_connection.h"

namespace vyr::platform {

namespace {

// Mouse buttons have key codes of their own.
constexpr int kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;

bool button_is_down(xcb_connection_t* c, int code) {
    auto p = x11::owned(xcb_query_pointer_reply(c, xcb_query_pointer(c, x11::root()), nullptr));
    if (!p) return false;
    // X11 counts the middle button as 2 and the right as 3, so code 2 needs mask 3 and code 4
    // needs mask 2.
    const std::uint16_t mask = code == kLeftButton    ? XCB_BUTTON_MASK_1
                               : code == kRightButton ? XCB_BUTTON_MASK_3
                                                      : XCB_BUTTON_MASK_2;
    return (p->mask & mask) != 0;
}

} // namespace

bool key_is_down(int code) {
    xcb_connection_t* c = x11::connection();
    if (!c) return false;
    if (code == kLeftButton || code == kRightButton || code == kMiddleButton)
        return button_is_down(c, code);
    const std::vector<std::uint32_t> wanted = keysyms_of(code);
    if (wanted.empty()) return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const auto first = setup->min_keycode;
    // X11 keycodes lie within 8 to 255, so the count is at most 248 and fits a byte.
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
    auto keys = x11::owned(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    auto map = x11::owned(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr));
    if (!keys || !map || map->keysyms_per_keycode == 0) return false;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int per = map->keysyms_per_keycode;
    for (int k = 0; k < count; ++k) {
        const int keycode = first + k;
        // The bitmap has one bit per keycode: 38 is bit 6 of byte 4.
        if (!(keys->keys[keycode / 8] & (1 << (keycode % 8)))) continue;
        const xcb_keysym_t* row = syms + k * per;
        // Every column of the row is tried, whatever modifiers are active, so a keypad key
        // carrying both XK_KP_Home and XK_KP_7 answers to codes 36 and 103. Zero entries are
        // padding.
        if (std::any_of(row, row + per, [&](xcb_keysym_t s) {
                return s != 0 && std::find(wanted.begin(), wanted.end(), s) != wanted.end();
            }))
            return true;
    }
    return false;
}

} // namespace vyr::platform
