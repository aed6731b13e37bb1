#pragma once
// The sumdesk keypad as data: which button sends which key, and how it looks.
#include <optional>
#include <span>

#include "core/keys.h"

namespace sumdesk {

enum class CaptionColour { Black, Red, Green };

struct KeypadButton {
  const char* name;     // the button's objectName
  const char* caption;
  int left;
  int top;
  int font_pixels;
  CaptionColour colour;
  std::optional<Key> key;  // none: shown disabled
};

constexpr int kButtonWidth = 57;
constexpr int kButtonHeight = 33;

std::span<const KeypadButton> keypad();

}  // namespace sumdesk
