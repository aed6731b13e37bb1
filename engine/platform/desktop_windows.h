#pragma once
// Other programs' top-level windows on the desktop (X11 today).
#include <cstdint>
#include <string_view>

namespace vyr::platform {

// The top-level window whose title is exactly `title` (UTF-8), 0 when there is none or no
// X11 display.
std::uint32_t find_top_level(std::string_view title);

// Restacks `ours` just below `theirs`, without moving, sizing or activating it.
bool stack_below(std::uint32_t ours, std::uint32_t theirs);

// Moves a top-level window of ours straight through the display connection: the toolkit's
// own move costs several times more, and windows that glide move fifty times a second.
// The request is sent with the next flush. False when there is no X11 display.
bool move_top_level(std::uint32_t window, int x, int y);
void flush_display();

}  // namespace vyr::platform
