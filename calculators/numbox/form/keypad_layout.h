#pragma once

#include "numbox/core/keys.h"

#include <QRect>
#include <span>

namespace numbox {

// Positions are kept in twips, the unit the layout was drawn in; 15 twips make a pixel.
struct Twips {
    int left, top, width, height;
    QRect to_pixels() const { return {left / 15, top / 15, width / 15, height / 15}; }
};

struct KeyDef {
    Key key;
    const char* caption;
    Twips at;
    double font_points;
};

inline constexpr Twips kFormSize{0, 0, 3945, 4770};
inline constexpr Twips kDisplayPlace{240, 720, 3255, 615};
inline constexpr double kDisplayFontPoints = 15.75;

std::span<const KeyDef> keypad();

} // namespace numbox
