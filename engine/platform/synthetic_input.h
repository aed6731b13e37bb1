#pragma once
// Mouse buttons pressed and released as if by the user: the events go into the display
// server's input queue (XTest) and reach whichever window is under the pointer, later.
#include <span>

namespace vyr::platform {

enum class MouseButton { Left, Right };

struct ButtonEvent {
    MouseButton button = MouseButton::Left;
    bool down = true;
};

// Queues the events in order, at the pointer's position, as one sequence. False without an
// X11 display that has the XTest extension.
bool synthesize_buttons(std::span<const ButtonEvent> events);

} // namespace vyr::platform
