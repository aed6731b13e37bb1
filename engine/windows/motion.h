#pragma once
#include <cstdint>
// Windows that move by themselves: one motion tick, and the "anim" family.

namespace vyr::gui {

class QtHost;

// One 20 ms step of window `index`'s motion: moves PosX/PosY, slows down, keeps the window
// in its area, bounces off the edges and fires the motion events.
void motion_tick(QtHost& host, int index);

// A heading brought into 0 to 359.
int normal_heading(std::int64_t heading);

}  // namespace vyr::gui
