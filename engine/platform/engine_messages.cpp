#include "platform/engine_messages.h"

#include <unistd.h>

#include <chrono>

#include "platform/x11_connection.h"

namespace vyr::platform {

namespace {

constexpr int kPostsPerRoundTrip = 4096;
// A message posted alone goes out at once; within a burst, at most this long after the
// last write (and when the engine returns to its event loop, which flushes the display).
constexpr auto kFlushEvery = std::chrono::microseconds(500);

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
    // Unchecked: the library keeps no record per request, which a burst would pay for on
    // every message. A handle that names no window comes back as an error event, which
    // the receiving side drops (is_post_error).
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
}

}  // namespace

bool post_engine_message(WindowId to, const EngineMessage& m) {
    xcb_connection_t* c = x11::connection();
    if (!c || to == 0 || message_atom() == XCB_ATOM_NONE) return false;
    send(to, message_atom(), {m.number, m.word, m.param, m.confirm_to, m.serial});
    // A burst goes out in batches: a write to the server per message would cost more than
    // the message. A round trip now and then keeps the sender within reach of the server.
    static int posted = 0;
    static auto last_flush = std::chrono::steady_clock::time_point{};
    const auto now = std::chrono::steady_clock::now();
    if (++posted % kPostsPerRoundTrip == 0) {
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        last_flush = now;
    } else if (now - last_flush >= kFlushEvery) {
        xcb_flush(c);
        last_flush = now;
    }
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

bool is_post_error(const void* xcb_event) {
    const auto* ev = static_cast<const xcb_generic_event_t*>(xcb_event);
    if (ev->response_type != 0) return false;
    const auto* err = static_cast<const xcb_generic_error_t*>(xcb_event);
    return err->major_code == XCB_SEND_EVENT && err->error_code == XCB_WINDOW;
}

Incoming read_engine_message(const void* xcb_event, WindowId& window, EngineMessage& m) {
    const auto* ev = static_cast<const xcb_generic_event_t*>(xcb_event);
    if ((ev->response_type & ~x11::kSentEvent) != XCB_CLIENT_MESSAGE) return Incoming::None;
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
