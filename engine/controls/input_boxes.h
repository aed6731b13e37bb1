#pragma once
// The input box of each script window.
#include "controls/input_box.h"
#include "controls/window_controls.h"

namespace vyr::gui {

using InputBoxes = WindowControls<InputBox>;

}  // namespace vyr::gui
