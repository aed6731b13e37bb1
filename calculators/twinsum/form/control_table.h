#pragma once

#include "twinsum/core/calculator.h"

#include <QRect>
#include <span>
#include <string>

namespace twinsum {

// Positions are kept in twips, the unit the layout was drawn in; 15 twips make a pixel.
struct Twips {
    int left, top, width, height;
    QRect to_pixels() const { return {left / 15, top / 15, width / 15, height / 15}; }
};

struct StaticLabelDef {
    const char* name;
    Twips at;
    const char* caption;
};

// A label whose text comes from the calculator; `boxed` ones are the result panels.
struct LiveLabelDef {
    const char* name;
    Twips at;
    const std::string& (Calculator::*source)() const;
    bool boxed;
};

struct TextBoxDef {
    const char* name;
    Twips at;
    Field field;
};

struct ButtonDef {
    const char* name;
    Twips at;
    const char* caption;
    Action action;
};

struct MenuItemDef {
    const char* menu;
    const char* name;
    const char* caption;
    const char* shortcut;
    Action action;
};

inline constexpr Twips kFormPlace{2985, 2970, 5685, 4440};

std::span<const StaticLabelDef> static_labels();
std::span<const LiveLabelDef> live_labels();
std::span<const TextBoxDef> text_boxes();
std::span<const ButtonDef> buttons();
std::span<const MenuItemDef> menu_items();

} // namespace twinsum
