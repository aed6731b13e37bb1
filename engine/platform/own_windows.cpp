#include "platform/own_windows.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMetaObject>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWindow>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/structure_watch.h"
#include "platform/x11_connection.h"

namespace vyr::platform {

namespace {

using x11::kSentEvent;

// The toolkit keeps a window on its screen while it overlaps it, and moves it to the screen
// under its centre otherwise; a move to another screen is left to the toolkit.
bool same_screen(const QPlatformWindow& pw, const QRect& now) {
    const QPlatformScreen* screen = pw.screen();
    if (!screen) return false;
    if (screen->geometry().intersects(now)) return true;
    for (const QPlatformScreen* other : screen->virtualSiblings())
        if (other != screen && other->geometry().contains(now.center())) return false;
    return true;
}

// The toolkit answers each ConfigureNotify of a top-level window with two to four round
// trips: it asks the server where the window is (it trusts only a window manager's
// synthetic event for that) and, as the place changed, asks again for the frame around it.
// For a window the engine moves itself, a change of place alone is handed to the toolkit
// here from the event's own coordinates; it keeps the frame it knew, which a move does not
// change. Anything else (a new size, another screen, a place relative to a frame) goes the
// toolkit's own way.
//
// Without a window manager a move is quieter still: the server would answer each one with
// an event of its own, written on its own, which wakes the toolkit's reader and then the
// engine, fifty times a frame. The window stops listening for its structure changes for
// the one request, and the toolkit is told the new place at once: with nobody to redirect
// the request, the server puts the window exactly there.
//
// Under a window manager the answers cannot be stopped: it moves the frame and tells the
// window where it now is, one message per move. The toolkit's connection stops listening
// for the structure changes of such a window for good; the engine's own connection
// (StructureWatch) hears them instead, a frame's answers at once, takes the changes of
// place and hands everything else on to the toolkit.
class OwnWindows final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & ~kSentEvent) {
        case XCB_REPARENT_NOTIFY:
            reparented(*reinterpret_cast<const xcb_reparent_notify_event_t*>(event));
            return false;
        case XCB_DESTROY_NOTIFY:
            destroyed(*reinterpret_cast<const xcb_destroy_notify_event_t*>(event));
            return false;
        case XCB_PROPERTY_NOTIFY: {
            // A new frame: the next answer goes the toolkit's way, which measures it again.
            const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (moved_.contains(e->window) && e->atom == x11::atom("_NET_FRAME_EXTENTS"))
                new_frame_.insert(e->window);
            return false;
        }
        case XCB_CONFIGURE_NOTIFY:
            return place_changed(*reinterpret_cast<const xcb_configure_notify_event_t*>(event),
                                 (event->response_type & kSentEvent) != 0);
        default:
            return false;
        }
    }

    void move(xcb_connection_t* c, QWindow& w, xcb_window_t id, int x, int y) {
        Moved& m = moved_[id];
        if (m.window != &w) {
            forget_mask(m);
            m = Moved{};
            m.window = &w;
            // Windows that glide uncover one another every frame; the server keeps what a
            // moved window shows instead of asking for it again and again (where it can).
            const std::uint32_t keep = XCB_BACKING_STORE_WHEN_MAPPED;
            xcb_change_window_attributes(c, id, XCB_CW_BACKING_STORE, &keep);
        }
        learn_mask(c, m, id, w.flags());
        const std::uint32_t place[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
        const QPlatformWindow& pw = *w.handle();
        const QRect now(QPoint(x, y), pw.geometry().size());
        const bool hears = m.mask && (*m.mask & XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        const bool managed = m.managed || framed_.contains(id);
        if (hears && managed && !m.deaf) hear_instead(c, m, id);
        if (!hears || managed || !same_screen(pw, now)) {
            xcb_configure_window(c, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
            if (m.deaf && watch_) watch_->hold();
            return;
        }
        const std::uint32_t deaf = deaf_mask(m);
        xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &deaf);
        xcb_configure_window(c, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &*m.mask);
        if (now != pw.geometry()) tell_toolkit(w, now);
    }

private:
    struct Moved {
        QPointer<QWindow> window;
        // The toolkit's event mask of the window, asked of the server without waiting for
        // the answer, for the flags the toolkit derived it from.
        std::optional<std::uint32_t> mask;
        std::optional<unsigned> asked;
        Qt::WindowFlags mask_flags;
        bool managed = false;  // a window manager answered for it
        bool deaf = false;     // the toolkit's connection no longer hears its structure changes
    };

    // The toolkit's mask of the window without its structure changes.
    static std::uint32_t deaf_mask(const Moved& m) {
        return *m.mask & ~std::uint32_t{XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    }

    // The engine's connection starts hearing the window; once the server has answered
    // that it does, the toolkit's stops (so that nothing falls between the two).
    void hear_instead(xcb_connection_t* c, Moved& m, xcb_window_t id) {
        if (!watch_) {
            if (tried_watch_) return;
            tried_watch_ = true;
            const std::string name = x11::display_name();
            watch_ = StructureWatch::open(name.empty() ? nullptr : name.c_str(), x11::root(), qApp,
                                          [this](const xcb_generic_event_t& e) { return heard(e); });
            if (!watch_) return;
        }
        if (watch_->listen(id) != StructureWatch::Hearing::Yes) return;
        const std::uint32_t deaf = deaf_mask(m);
        xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &deaf);
        m.deaf = true;
    }

    // A structure change heard on the engine's connection; false hands it on to the toolkit.
    bool heard(const xcb_generic_event_t& event) {
        switch (event.response_type & ~kSentEvent) {
        case XCB_REPARENT_NOTIFY:
            reparented(reinterpret_cast<const xcb_reparent_notify_event_t&>(event));
            return false;
        case XCB_DESTROY_NOTIFY:
            destroyed(reinterpret_cast<const xcb_destroy_notify_event_t&>(event));
            return true;  // nobody is left to tell
        case XCB_CONFIGURE_NOTIFY:
            return place_heard(reinterpret_cast<const xcb_configure_notify_event_t&>(event));
        default:
            return false;
        }
    }

    bool place_heard(const xcb_configure_notify_event_t& e) {
        const bool sent = (e.response_type & kSentEvent) != 0;
        // After a new frame the toolkit measures it again: the event goes its way when it
        // arrives there.
        if (!new_frame_.contains(e.window) && place_changed(e, sent)) return true;
        // Handed on, it arrives as sent by another program, whose places the toolkit takes
        // as places on the screen: a place inside a frame becomes one on the screen first,
        // as the toolkit would have asked for it.
        xcb_configure_notify_event_t on = e;
        if (!sent && e.event == e.window && framed_.contains(e.window)) {
            int x = 0;
            int y = 0;
            if (!watch_->root_place(e.window, x, y)) return true;  // gone meanwhile
            on.x = static_cast<std::int16_t>(x);
            on.y = static_cast<std::int16_t>(y);
            on.border_width = 0;
        }
        watch_->hand_on(reinterpret_cast<const xcb_generic_event_t&>(on));
        return true;
    }

    void reparented(const xcb_reparent_notify_event_t& e) {
        if (e.event != e.window) return;
        if (e.parent == x11::root()) framed_.remove(e.window);
        else framed_.insert(e.window);
    }

    void destroyed(const xcb_destroy_notify_event_t& e) {
        if (e.event != e.window) return;
        framed_.remove(e.window);
        if (auto it = moved_.find(e.window); it != moved_.end()) {
            forget_mask(*it);
            moved_.erase(it);
        }
        new_frame_.remove(e.window);
        if (watch_) watch_->forget(e.window);
    }

    void learn_mask(xcb_connection_t* c, Moved& m, xcb_window_t id, Qt::WindowFlags flags) {
        if (m.mask_flags != flags) {
            // The toolkit chose the window's event mask anew, hearing its structure again.
            forget_mask(m);
            m.mask_flags = flags;
            m.deaf = false;
        }
        if (m.mask) return;
        if (!m.asked) {
            m.asked = xcb_get_window_attributes(c, id).sequence;
            return;
        }
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (!xcb_poll_for_reply(c, *m.asked, &reply, &error)) return;  // the next move looks again
        m.asked.reset();
        if (reply) m.mask = static_cast<xcb_get_window_attributes_reply_t*>(reply)->your_event_mask;
        std::free(reply);
        std::free(error);
    }

    static void forget_mask(Moved& m) {
        if (m.asked)
            if (xcb_connection_t* c = x11::connection()) xcb_discard_reply(c, *m.asked);
        m.asked.reset();
        m.mask.reset();
    }

    bool place_changed(const xcb_configure_notify_event_t& e, bool sent) {
        if (e.event != e.window) return false;
        const auto it = moved_.find(e.window);
        if (it == moved_.end()) return false;
        if (sent) it->managed = true;
        QWindow* w = it->window;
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
        if (now.size() != was.size() || !same_screen(*pw, now)) return false;
        tell_toolkit(*w, now);
        return true;
    }

    // The toolkit's own hand-over of a new place wakes the event loop once per window, fifty
    // times a frame. The places are kept as the toolkit would keep them, and the move events
    // follow from the loop in one batch, in order, as they would have one by one.
    void tell_toolkit(QWindow& w, const QRect& now) {
        w.handle()->QPlatformWindow::setGeometry(now);
        told_.push_back({QPointer<QWindow>(&w), now});
        if (told_.size() == 1)
            QMetaObject::invokeMethod(qApp, [this] { deliver_told(); }, Qt::QueuedConnection);
    }

    void deliver_told() {
        // A move handler may move a window again: that starts a batch of its own.
        std::vector<Told> batch;
        batch.swap(told_);
        for (const Told& t : batch)
            if (t.window && t.window->handle())
                QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(
                    t.window, t.place);
    }

    struct Told {
        QPointer<QWindow> window;
        QRect place;
    };
    std::vector<Told> told_;
    QPointer<StructureWatch> watch_;  // made on first need; it goes with the application
    bool tried_watch_ = false;
    QHash<xcb_window_t, Moved> moved_;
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
    own_windows().move(c, window, static_cast<xcb_window_t>(window.winId()), x, y);
    return true;
}

}  // namespace vyr::platform
