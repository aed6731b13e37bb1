#pragma once
// Keys an editor control takes as the component's commands rather than as window-system
// navigation: Tab, Shift+Tab and the arrows.
#include <Qt>
#include <cstdint>
#include <optional>

namespace vyr::gui::sci {

struct KeyCommand {
    unsigned int message;
    std::uintptr_t w;
    std::intptr_t l;
};

std::optional<KeyCommand> key_command(int qt_key, Qt::KeyboardModifiers modifiers);

}  // namespace vyr::gui::sci
