#include "platform/synthetic_input.h"

#include <xcb/xtest.h>

#include "platform/x11_connection.h"

namespace vyr::platform {

bool synthesize_buttons(std::span<const ButtonEvent> events) {
    xcb_connection_t* c = x11::connection();
    if (!c) return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_test_id);
    if (!ext || !ext->present) return false;
    for (const ButtonEvent& ev : events) {
        const std::uint8_t type = ev.down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
        const std::uint8_t button = ev.button == MouseButton::Left ? 1 : 3;
        // No window and no position: the event happens where the pointer is.
        xcb_test_fake_input(c, type, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    }
    // One flush: the server queues the whole sequence before anything else of ours.
    xcb_flush(c);
    return true;
}

} // namespace vyr::platform
