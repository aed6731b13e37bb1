#pragma once
// The tray icon and the application bar of a script window.
#include <optional>

#include "script/engine.h"

namespace vyr::gui {

class QtHost;

// The statement's value when the member is "statusicon" or "appbar", nothing otherwise.
std::optional<ResultText> tray_and_bar_member(Engine& e, QtHost& h, int index);

} // namespace vyr::gui
