#pragma once
// The wire form of the messages engines post to each other's windows on one X display:
// a client message of a private atom carrying the message number, the word and the long
// parameter, and for a sent (not posted) message the window and serial to confirm to.
// Any client of the display may post these, as any program of the desktop could on the
// original system; an engine accepts only those addressed to one of its own windows.
#include <cstdint>

#include "platform/desktop_windows.h"

namespace vyr::platform {

struct EngineMessage {
    std::uint32_t number = 0;
    std::uint32_t word = 0;
    std::uint32_t param = 0;
    WindowId confirm_to = 0;  // 0: posted, nobody waits
    std::uint32_t serial = 0;
};

// Posts a message; never waits for the receiver. A burst is written to the display in
// batches, with a round trip every few thousand messages.
// False without an X11 display or for window 0.
bool post_engine_message(WindowId to, const EngineMessage& m);
// Tells a waiting sender that its message `serial` was handled.
void confirm_engine_message(WindowId to, std::uint32_t serial);

// Marks a window of this engine, so that other engines know it speaks the protocol.
void mark_engine_window(WindowId w);
bool is_engine_window(WindowId w);

// The display's answer to a message posted to a handle that names no window.
bool is_post_error(const void* xcb_event);

enum class Incoming { None, Message, Confirmation, Malformed };
// Reads an event from the display connection: one of ours, with the window it was
// addressed to; Malformed for our atom with a payload of another format (to be dropped);
// None for anything else.
Incoming read_engine_message(const void* xcb_event, WindowId& window, EngineMessage& m);

}  // namespace vyr::platform
