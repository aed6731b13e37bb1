#pragma once
// Moving the engine's own top-level windows straight through the display connection (X11
// today). The toolkit's own move and its handling of the display's answer wait for the
// server several times per window; windows that glide move fifty times a second.
class QWindow;

namespace vyr::platform {

// Starts following the engine's windows on the display (once per process; nothing without
// X11). Call it before the first window is made: it must see every window the window
// manager puts into a frame.
void watch_own_windows();

// Asks the display to put the top-left of `window` (created, top-level) at (x, y); the
// request goes with the next flush_display(). The toolkit learns the new place from the
// display's answer as it does when a window manager moves a window, without asking the
// server anything more. False when there is no X11 display.
bool move_top_level(QWindow& window, int x, int y);

}  // namespace vyr::platform
