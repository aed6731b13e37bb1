#pragma once
// The toolkit's X11 connection and what the platform files share over it: atoms, replies
// freed on scope exit, the EWMH atom set. Only files under platform/ include this.
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace vyr::platform::x11 {

// Set in an event's type when another client sent it (SendEvent).
constexpr std::uint8_t kSentEvent = 0x80;

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> owned(T* reply) {
    return Reply<T>(reply, &std::free);
}

// The toolkit's connection, or nullptr when the engine does not run on X11.
xcb_connection_t* connection();
// The display the toolkit connected to, as its name; empty without a connection.
std::string display_name();
// The display's screen (there is one on the displays the engine runs on) and its root;
// nullptr and XCB_WINDOW_NONE without a connection.
const xcb_screen_t* screen();
xcb_window_t root();
// Interned once per name and kept; XCB_ATOM_NONE without a connection.
xcb_atom_t atom(const char* name);
// The EWMH atoms, interned on first use (one batch of requests); nullptr without X11.
xcb_ewmh_connection_t* ewmh();

// A property's bytes (format 8), at most `max_bytes`; `more` tells whether it was longer.
std::string property_text(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, std::size_t max_bytes,
                          bool* more = nullptr);

}  // namespace vyr::platform::x11
