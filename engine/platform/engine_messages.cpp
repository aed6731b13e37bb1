#include "platform/engine_messages.h"

#include <unistd.h>

#include "platform/x11_connection.h"

namespace vyr::platform {

namespace {

// Posts between two round trips: enough to keep the connection busy, few enough that the
// server's queue for a slower receiver stays small.
constexpr int kPostsPerRoundTrip = 256;

xcb_atom_t message_atom() {
    static const xcb_atom_t a = x11::atom("_ORREL_MESSAGE");
    return a;
}
xcb_atom_t confirm_atom() {
    static const xcb_atom_t a = x11::atom("_ORREL_MESSAGE_DONE");
    return a;
}
xcb_atom_t engine_atom() {
    static const xcb_atom_t a = x11::atom("_ORREL_ENGINE");
    return a;
}

void send(WindowId to, xcb_atom_t type, const std::uint32_t (&data)[5]) {
    xcb_connection_t* c = x11::connection();
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = to;
    ev.type = type;
    for (int i = 0; i < 5; ++i) ev.data.data32[i] = data[i];
    // A handle that names no window is the script's business, not an error for the log.
    xcb_void_cookie_t ck = xcb_send_event_checked(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_discard_reply(c, ck.sequence);
}

}  // namespace

bool post_engine_message(WindowId to, const EngineMessage& m) {
    xcb_connection_t* c = x11::connection();
    if (!c || to == 0 || message_atom() == XCB_ATOM_NONE) return false;
    send(to, message_atom(), {m.number, m.word, m.param, m.confirm_to, m.serial});
    static int posted = 0;
    if (++posted % kPostsPerRoundTrip == 0) std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    else xcb_flush(c);
    return true;
}

void confirm_engine_message(WindowId to, std::uint32_t serial) {
    xcb_connection_t* c = x11::connection();
    if (!c || to == 0) return;
    send(to, confirm_atom(), {serial, 0, 0, 0, 0});
    xcb_flush(c);
}

void mark_engine_window(WindowId w) {
    xcb_connection_t* c = x11::connection();
    if (!c || w == 0) return;
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, engine_atom(), XCB_ATOM_CARDINAL, 32, 1, &pid);
}

bool is_engine_window(WindowId w) {
    xcb_connection_t* c = x11::connection();
    if (!c || w == 0) return false;
    xcb_generic_error_t* error = nullptr;
    auto r = x11::owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, engine_atom(), XCB_ATOM_CARDINAL, 0, 1), &error));
    std::free(error);
    return r && r->format == 32 && xcb_get_property_value_length(r.get()) == 4;
}

Incoming read_engine_message(const void* xcb_event, WindowId& window, EngineMessage& m) {
    const auto* ev = static_cast<const xcb_generic_event_t*>(xcb_event);
    if ((ev->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return Incoming::None;
    const auto* cm = static_cast<const xcb_client_message_event_t*>(xcb_event);
    if (cm->type == XCB_ATOM_NONE || (cm->type != message_atom() && cm->type != confirm_atom())) return Incoming::None;
    if (cm->format != 32) return Incoming::Malformed;
    window = cm->window;
    const std::uint32_t* d = cm->data.data32;
    if (cm->type == confirm_atom()) {
        m = EngineMessage{};
        m.serial = d[0];
        return Incoming::Confirmation;
    }
    m = EngineMessage{d[0], d[1], d[2], d[3], d[4]};
    return Incoming::Message;
}

}  // namespace vyr::platform
