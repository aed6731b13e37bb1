#pragma once
// The input box of each script window, made on the window's first "inputbox" statement.
// A window that closes takes its box with it; the pointer then reads null.
#include <QPointer>
#include <array>

#include "controls/input_box.h"
#include "script/limits.h"

namespace vyr::gui {

struct InputBoxes {
    std::array<QPointer<InputBox>, limits::kWindows> boxes;
    // The box of an open window, made (hidden) when the window has none yet.
    InputBox& of(QtHost& host, int window);
};

}  // namespace vyr::gui
