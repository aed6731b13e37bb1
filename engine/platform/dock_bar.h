#pragma once
// A window docked to a screen edge, which the window manager keeps other windows out of
// (a dock-type window with a strut), and the work area the window manager leaves.
#include <optional>

#include "platform/desktop_windows.h"

namespace vyr::platform {

enum class Edge { Left = 0, Top = 1, Right = 2, Bottom = 3 };

// Makes the window a dock or an ordinary window again. A window manager looks at the type
// only when a window is mapped: call this while the window is withdrawn.
void set_dock_type(WindowId w, bool dock);
// True once the window manager has let go of an unmapped window (or there is none).
bool is_withdrawn(WindowId w);
// Reserves `thickness` pixels along `edge`, over the span [from, to] of that edge; the
// window manager sees it at once.
void set_strut(WindowId w, Edge edge, int thickness, int from, int to);
void clear_strut(WindowId w);

// An event of the display connection that tells of a new work area (_NET_WORKAREA).
bool is_work_area_change(const void* xcb_event);

} // namespace vyr::platform
