#pragma once
// The tallypad keypad as data: which button sends which key, and where it sits.
#include <span>

#include "core/keys.h"

namespace tallypad {

enum class CaptionColour { Red, Blue };

struct KeypadButton {
  const char* name;     // the button's objectName
  const char* caption;
  int left;
  int top;
  int width;
  int height;
  CaptionColour colour;
  Key key;
};

std::span<const KeypadButton> keypad();

}  // namespace tallypad
