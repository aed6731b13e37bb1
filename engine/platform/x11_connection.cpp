#include "platform/x11_connection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstring>
#include <map>

// Last: its macros clash with the toolkit's names. Only a macro of it is used, which reads
// the display's name without calling into the library.
#include <X11/Xlib.h>

namespace vyr::platform::x11 {

namespace {

QNativeInterface::QX11Application* toolkit() {
    return qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

}  // namespace

xcb_connection_t* connection() {
    auto* x11 = toolkit();
    return x11 ? x11->connection() : nullptr;
}

std::string display_name() {
    auto* x11 = toolkit();
    Display* d = x11 ? x11->display() : nullptr;
    const char* name = d ? DisplayString(d) : nullptr;
    return name ? name : "";
}

const xcb_screen_t* screen() {
    xcb_connection_t* c = connection();
    return c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data : nullptr;
}

xcb_window_t root() {
    const xcb_screen_t* s = screen();
    return s ? s->root : xcb_window_t{XCB_WINDOW_NONE};
}

xcb_atom_t atom(const char* name) {
    // One toolkit connection for the life of the process: atoms never change under it.
    static std::map<std::string, xcb_atom_t, std::less<>> known;
    if (auto it = known.find(std::string_view(name)); it != known.end()) return it->second;
    xcb_connection_t* c = connection();
    if (!c) return XCB_ATOM_NONE;
    auto r = owned(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    // Failures are not cached, so a later call asks the server again.
    if (a != XCB_ATOM_NONE) known.emplace(name, a);
    return a;
}

xcb_ewmh_connection_t* ewmh() {
    static xcb_ewmh_connection_t state;
    // Set only after both EWMH steps succeed, so a failed start is tried again by the next call.
    static bool ready = false;
    if (ready) return &state;
    xcb_connection_t* c = connection();
    if (!c) return nullptr;
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(c, &state);
    if (!cookies || !xcb_ewmh_init_atoms_replies(&state, cookies, nullptr)) return nullptr;
    ready = true;
    return &state;
}

std::string property_text(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, std::size_t max_bytes, bool* more) {
    if (more) *more = false;
    xcb_connection_t* c = connection();
    if (!c || prop == XCB_ATOM_NONE) return {};
    // The request counts 4-byte units: `max_bytes` 10 asks for 3 units, or 12 bytes. The reply can
    // therefore exceed the limit, hence the test and the cut below.
    const auto longs = static_cast<std::uint32_t>(max_bytes / 4 + 1);
    auto r = owned(xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, longs), nullptr));
    if (!r || r->format != 8) return {};
    auto n = static_cast<std::size_t>(xcb_get_property_value_length(r.get()));
    if (more) *more = r->bytes_after > 0 || n > max_bytes;
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())), std::min(n, max_bytes));
}

}  // namespace vyr::platform::x11
