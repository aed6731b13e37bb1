#pragma once
// The tree control of each script window.
#include "controls/tree_widget.h"
#include "controls/window_controls.h"

namespace vyr::gui {

using TreeViews = WindowControls<TreeWidget>;

}  // namespace vyr::gui
