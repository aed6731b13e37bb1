/*
 * Turns mouse, key and move events of top-level windows into script events fired through the host.
 * It only listens: the filter returns false on every path, so Qt still delivers each event to its
 * normal receiver.
 */
#include "host/global_hook.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "host/qt_host.h"
#include "platform/key_codes.h"
#include "windows/host_window.h"

namespace vyr::gui {

// Input reaches each top-level QWindow once before Qt hands it to widgets, so watching
// window objects sees every message once, as a message hook would.
bool GlobalHook::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWindowType()) return false;
    // One input is announced under two names, in this order and with different last arguments to
    // fire.
    auto pair = [this](const char* first, const char* second) {
        host_.fire(first, 0, true);
        host_.fire(second, 0, false);
    };
    switch (event->type()) {
    case QEvent::MouseMove: host_.fire("mouse:global:move", 0, false); break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* m = static_cast<QMouseEvent*>(event);
        bool left = m->button() == Qt::LeftButton;
        // Other buttons, such as the middle one, fire nothing.
        if (!left && m->button() != Qt::RightButton) break;
        const char* what = event->type() == QEvent::MouseButtonPress     ? "down"
                           : event->type() == QEvent::MouseButtonRelease ? "up"
                                                                         : "dblclick";
        // A left press fires "mouse:global:lbutton:down" and then "mouse:global:left:down".
        std::string a = std::string("mouse:global:") + (left ? "lbutton:" : "rbutton:") + what;
        std::string b = std::string("mouse:global:") + (left ? "left:" : "right:") + what;
        pair(a.c_str(), b.c_str());
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(event);
        // Stored before the event fires, so that a handler run by it finds this key and not the
        // previous one.
        host_.last_global_key = platform::script_key_code(k->key(), k->text());
        host_.fire(event->type() == QEvent::KeyPress ? "keyboard:global:down" : "keyboard:global:up",
                   0, true);
        break;
    }
    case QEvent::Move: host_.fire("window:moved", 0, true); break;
    default: break;
    }
    return false;
}

}  // namespace vyr::gui
