#pragma once
// The tree control of each script window, made on the window's first "treeview"
// statement. A window that closes takes its tree with it; the pointer then reads null.
#include <QPointer>
#include <array>

#include "controls/tree_widget.h"
#include "script/limits.h"

namespace vyr::gui {

class QtHost;

struct TreeViews {
    std::array<QPointer<TreeWidget>, limits::kWindows> trees;
    // The tree of an open window, made (hidden) when the window has none yet.
    TreeWidget& of(QtHost& host, int window);
};

}  // namespace vyr::gui
