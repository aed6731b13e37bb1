#pragma once
// The families of the desktop around the engine that need no window: the registry ("reg"),
// the folders a script asks for ("path") and shell shortcuts ("shortcut"). They read only
// the engine, so a test can run them on an engine of its own.
#include "script/result.h"

namespace vyr {
class Engine;
}

namespace vyr::gui {

ResultText reg_family(Engine& e);
ResultText path_family(Engine& e);
ResultText shortcut_family(Engine& e);

} // namespace vyr::gui
