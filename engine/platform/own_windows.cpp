#include "platform/own_windows.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWindow>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

#include <cstdint>

#include "platform/x11_connection.h"

namespace vyr::platform {

namespace {

constexpr std::uint8_t kSentBit = 0x80;  // the event came from another client (SendEvent)

// The toolkit answers each ConfigureNotify of a top-level window with two to four round
// trips: it asks the server where the window is (it trusts only a window manager's
// synthetic event for that) and, as the place changed, asks again for the frame around it.
// For a window the engine moves itself, a change of place alone is handed to the toolkit
// here from the event's own coordinates; it keeps the frame it knew, which a move does not
// change. Anything else (a new size, another screen, a place relative to a frame) goes the
// toolkit's own way.
class OwnWindows final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & ~kSentBit) {
        case XCB_REPARENT_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            if (e->event != e->window) return false;
            if (e->parent == x11::root()) framed_.remove(e->window);
            else framed_.insert(e->window);
            return false;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            if (e->event == e->window) {
                framed_.remove(e->window);
                moved_.remove(e->window);
                new_frame_.remove(e->window);
            }
            return false;
        }
        case XCB_PROPERTY_NOTIFY: {
            // A new frame: the next answer goes the toolkit's way, which measures it again.
            const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (moved_.contains(e->window) && e->atom == x11::atom("_NET_FRAME_EXTENTS"))
                new_frame_.insert(e->window);
            return false;
        }
        case XCB_CONFIGURE_NOTIFY:
            return place_changed(*reinterpret_cast<const xcb_configure_notify_event_t*>(event),
                                 (event->response_type & kSentBit) != 0);
        default:
            return false;
        }
    }

    void moving(QWindow& w, xcb_window_t id) {
        auto it = moved_.find(id);
        if (it == moved_.end() || it.value() != &w) moved_.insert(id, &w);
    }

private:
    bool place_changed(const xcb_configure_notify_event_t& e, bool sent) {
        if (e.event != e.window) return false;
        const auto it = moved_.constFind(e.window);
        if (it == moved_.constEnd()) return false;
        QWindow* w = it.value();
        QPlatformWindow* pw = w ? w->handle() : nullptr;
        if (!pw || w->parent() || static_cast<xcb_window_t>(w->winId()) != e.window) return false;
        // A real event gives the place in the parent's coordinates: those of the screen only
        // while no window manager has put the window into a frame. Its synthetic events give
        // the place on the screen.
        if (!sent && framed_.contains(e.window)) return false;
        if (new_frame_.remove(e.window)) return false;
        QRect now(e.x, e.y, e.width, e.height);
        if (!sent) now.translate(e.border_width, e.border_width);
        const QRect was = pw->geometry();
        if (now.size() != was.size()) return false;
        // The toolkit keeps a window on its screen while it overlaps it, and moves it to the
        // screen under its centre otherwise.
        const QPlatformScreen* screen = pw->screen();
        if (!screen) return false;
        if (!screen->geometry().intersects(now)) {
            for (const QPlatformScreen* other : screen->virtualSiblings())
                if (other != screen && other->geometry().contains(now.center())) return false;
        }
        QWindowSystemInterface::handleGeometryChange(w, now);
        return true;
    }

    QHash<xcb_window_t, QPointer<QWindow>> moved_;
    QSet<xcb_window_t> framed_;
    QSet<xcb_window_t> new_frame_;
};

// Made once and kept for the life of the process: the application may outlive any engine.
OwnWindows& own_windows() {
    static auto* filter = new OwnWindows;
    return *filter;
}

}  // namespace

void watch_own_windows() {
    static QCoreApplication* watched = nullptr;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app == watched || !x11::connection()) return;
    app->installNativeEventFilter(&own_windows());
    watched = app;
}

bool move_top_level(QWindow& window, int x, int y) {
    xcb_connection_t* c = x11::connection();
    if (!c || !window.handle()) return false;
    const auto id = static_cast<xcb_window_t>(window.winId());
    own_windows().moving(window, id);
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    return true;
}

}  // namespace vyr::platform
