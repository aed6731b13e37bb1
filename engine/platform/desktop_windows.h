#pragma once
// Other programs' top-level windows on the desktop (X11 today). A window id is the X11
// window id; 0 is no window. Every function answers 0, false or nothing when there is no
// X11 display or the id names no window: nothing here reports an error or waits on a
// program that does not answer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vyr::platform {

using WindowId = std::uint32_t;

struct WindowRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// The top-level client window whose title is exactly `title` (UTF-8), 0 when there is
// none. Top-level clients are the window manager's client list, or the root's mapped
// children without a window manager.
WindowId find_top_level(std::string_view title);
// A top-level client with exactly that title and, unless `class_name` is empty, that
// class (either part of WM_CLASS, letter case ignored).
bool top_level_exists(std::string_view title, std::string_view class_name);

// A window manager that follows EWMH runs on the display.
bool window_manager_running();

bool is_window(WindowId w);
// The title (_NET_WM_NAME, else WM_NAME), cut to `max_bytes` on a character boundary;
// nothing when the window has no title or does not exist.
std::optional<std::string> window_title(WindowId w, std::size_t max_bytes);
// The topmost client window at a screen point; the root (the desktop) when no client is
// there, 0 outside the screen.
WindowId window_at(int x, int y);
// The active window (_NET_ACTIVE_WINDOW, else the input focus); 0 when none.
WindowId foreground_window();
WindowId desktop_window();
// The program file of the process that made the window (_NET_WM_PID of this machine,
// else the X server's own record of the client's process).
std::optional<std::string> module_file_name(WindowId w, std::size_t max_bytes);
// The outer rectangle in screen coordinates, the window manager's frame included.
std::optional<WindowRect> outer_rect(WindowId w);

// Raises the window and gives it the focus (through the window manager when there is
// one). False when it is no window.
bool activate(WindowId w);
// Brings a minimised window back.
bool restore(WindowId w);
bool is_iconic(WindowId w);
// Mapped and viewable, and not hidden by the window manager.
bool is_visible(WindowId w);
// Takes keyboard input as ICCCM says (the input hint or WM_TAKE_FOCUS).
bool accepts_input(WindowId w);
// Asks the window to close through its WM_DELETE_WINDOW protocol, else asks the window
// manager to (_NET_CLOSE_WINDOW); never kills the program. False when it is no window.
bool request_close(WindowId w);

// Restacks `ours` just below `theirs`, without moving, sizing or activating it.
bool stack_below(WindowId ours, WindowId theirs);

// Sends the requests made so far without waiting for any answer.
void flush_display();

}  // namespace vyr::platform
