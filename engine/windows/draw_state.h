#pragma once
// What the "draw" family keeps for the whole run: the memory images, the effect settings
// shared by every copy, and where the last comparison found a difference.
#include <array>
#include <memory>

#include "script/limits.h"
#include "windows/picture.h"
#include "windows/pixels.h"

namespace vyr::gui {

struct DrawState {
    static constexpr int kMemoryImages = 255;
    std::array<std::unique_ptr<Picture>, kMemoryImages> memory;
    pixels::EffectSettings effects;
    int last_diff_x = 0, last_diff_y = 0;
};

}  // namespace vyr::gui
