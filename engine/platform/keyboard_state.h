#pragma once
// The live state of the keyboard and pointer buttons, read from the X server.
namespace vyr::platform {

// True while the key of that script key code (or mouse button 1, 2, 4) is held down;
// false without an X11 display.
bool key_is_down(int code);

} // namespace vyr::platform
