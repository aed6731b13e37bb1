#pragma once
// One control of a kind per script window, made on the window's first statement of its
// family. A window that closes takes its control with it; the pointer then reads null.
#include <QPointer>
#include <array>

#include "host/qt_host.h"
#include "script/limits.h"
#include "windows/host_window.h"

namespace vyr::gui {

template <class Control>
struct WindowControls {
    std::array<QPointer<Control>, limits::kWindows> controls;

    // The control of an open window, made (hidden) when the window has none yet.
    Control& of(QtHost& host, int window) {
        QPointer<Control>& c = controls[static_cast<std::size_t>(window)];
        HostWindow* w = host.windows[window].window;
        // A control left from an earlier window of this index goes with that window.
        if (!c || c->parentWidget() != w) c = new Control(host, window, w);
        return *c;
    }

    Control* find(int window) const { return controls[static_cast<std::size_t>(window)].data(); }
};

}  // namespace vyr::gui
