// The tray icon and the application bar of a script window. The tray icon is the
// desktop's notification area entry (its mouse actions become the window's
// "statusicon:mouse:…" events); the bar is a dock window with a strut along one screen
// edge, which the window manager keeps other windows out of.
#include "windows/tray_and_bar.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <array>

#include "host/qt_host.h"
#include "platform/dock_bar.h"
#include "platform/text.h"
#include "script/expr.h"
#include "windows/host_window.h"

namespace vyr::gui {

namespace {

constexpr std::size_t kTipLength = 63;
constexpr int kIconSize = 16;
constexpr int kWithdrawWaitMs = 500;

// The tray entries of the engine's windows (each belongs to its window as a child object,
// so it goes with the window), and the watch on the work area while a bar is registered:
// the root window's _NET_WORKAREA itself, which changes whenever a dock comes or goes.
struct TrayState : QAbstractNativeEventFilter {
    std::array<QPointer<QSystemTrayIcon>, WindowTable::kSize> icons;
    QtHost* watching = nullptr;

    ~TrayState() override {
        if (watching && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "xcb_generic_event_t" && platform::is_work_area_change(message)) {
            QtHost& h = *watching;
            for (int i = 0; i < h.windows.high_mark; ++i)
                if (h.windows.occupied(i) && h.windows[i].appbar_registered)
                    h.fire("appbar:poschanged", i, true);
        }
        return false;
    }
};

QIcon icon_from(const std::string& file) {
    QIcon icon;
    if (!file.empty() && QFileInfo(qt::to_qt(file)).isFile()) icon = QIcon(qt::to_qt(file));
    if (icon.isNull() || icon.availableSizes().isEmpty()) {
        // A file without an icon still gives an entry, which the toolkit refuses to show
        // without a picture: a clear one stands in.
        QPixmap clear(kIconSize, kIconSize);
        clear.fill(Qt::transparent);
        icon = QIcon(clear);
    }
    return icon;
}

void fire_tray(QtHost& h, int index, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (h.windows.occupied(index)) h.fire(name, index, true);
}

std::optional<ResultText> status_icon(Engine& e, QtHost& h, int i) {
    const std::string& w = e.header[3];
    TrayState& tray = e.subsystems.get<TrayState>();
    QPointer<QSystemTrayIcon>& icon = tray.icons[static_cast<std::size_t>(i)];
    WindowSlot& s = h.windows[i];
    if (w == "show") {
        if (!icon) {
            icon = new QSystemTrayIcon(s.window);
            QObject::connect(
                icon, &QSystemTrayIcon::activated, s.window,
                [&h, i](QSystemTrayIcon::ActivationReason r) {
                    switch (r) {
                    case QSystemTrayIcon::Trigger:
                        fire_tray(h, i, {"statusicon:mouse:down", "statusicon:mouse:up"});
                        break;
                    case QSystemTrayIcon::DoubleClick:
                        fire_tray(h, i, {"statusicon:mouse:dblclick"});
                        break;
                    case QSystemTrayIcon::Context:
                        fire_tray(h, i,
                                  {"statusicon:mouse:rightclick", "statusicon:mouse:right:down",
                                   "statusicon:mouse:right:up"});
                        break;
                    default:
                        break;
                    }
                });
        }
        icon->setIcon(icon_from(e.args[1]));
        icon->setToolTip(qt::to_qt(qt::cut_text(e.args[0], kTipLength)));
        // Without a tray on the desktop nothing shows yet; the entry appears when one starts.
        icon->show();
        s.tray_shown = true;
        return ResultText{};
    }
    if (w == "hide") {
        if (icon) icon->hide();
        s.tray_shown = false;
        return ResultText{};
    }
    return e.call_user_command();
}

platform::Edge edge_of(const std::string& a) {
    const char c = a.empty() ? '1' : a[0];
    return c >= '0' && c <= '3' ? static_cast<platform::Edge>(c - '0') : platform::Edge::Top;
}

QSize screen_size(HostWindow* w) {
    const QScreen* scr = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return scr ? scr->geometry().size() : QSize();
}

// A window manager reads a window's type when it is mapped: the window is withdrawn, the
// manager is given a moment to let go of it (it would otherwise take the new map for the
// old window), and it is shown again as the new type.
void change_type(HostWindow* win, bool dock) {
    const auto id = static_cast<platform::WindowId>(win->native_id());
    const bool shown = win->isVisible();
    auto wait_for = [](auto&& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < kWithdrawWaitMs)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    };
    if (shown) {
        // A window just shown may not be managed yet: withdrawing it then would cross the
        // manager's handling of the first map.
        wait_for([id] { return platform::is_visible(id); });
        win->hide();
        wait_for([id] { return platform::is_withdrawn(id); });
    }
    platform::set_dock_type(id, dock);
    if (shown) win->show();
}

// Tells the window manager what the bar takes: the side it docks to, as thick as the bar.
void claim(QtHost& h, int i, platform::Edge edge, const QRect& r) {
    WindowSlot& s = h.windows[i];
    if (!s.appbar_registered) return;
    const bool side = edge == platform::Edge::Left || edge == platform::Edge::Right;
    const QSize scr = screen_size(s.window);
    const int thickness =
        side ? (edge == platform::Edge::Left ? r.right() + 1 : scr.width() - r.left())
             : (edge == platform::Edge::Top ? r.bottom() + 1 : scr.height() - r.top());
    platform::set_strut(static_cast<platform::WindowId>(s.window->native_id()), edge, thickness,
                        side ? r.top() : r.left(), side ? r.bottom() : r.right());
}

// Docks the bar: the rectangle runs the whole length of its edge, keeps its thickness,
// and the window is placed there.
QRect place_app_bar(QtHost& h, int i, platform::Edge edge, QRect r) {
    const QSize scr = screen_size(h.windows[i].window);
    const bool side = edge == platform::Edge::Left || edge == platform::Edge::Right;
    if (side)
        r = QRect(QPoint(r.left(), 0), QPoint(r.right(), scr.height() - 1));
    else
        r = QRect(QPoint(0, r.top()), QPoint(scr.width() - 1, r.bottom()));
    claim(h, i, edge, r);
    h.windows[i].window->set_geometry(r.x(), r.y(), r.width(), r.height());
    h.windows[i].window->update();
    return r;
}

void watch_work_area(Engine& e, QtHost& h) {
    TrayState& st = e.subsystems.get<TrayState>();
    if (st.watching || !QCoreApplication::instance()) return;
    st.watching = &h;
    QCoreApplication::instance()->installNativeEventFilter(&st);
}

std::optional<ResultText> app_bar(Engine& e, QtHost& h, int i) {
    const std::string& w = e.header[3];
    WindowSlot& s = h.windows[i];
    HostWindow* win = s.window;
    if (w == "enable") {
        const bool on = !e.args[0].empty() && e.args[0][0] == '1';
        if (on && !s.appbar_registered) {
            s.appbar_registered = true;
            change_type(win, true);
            watch_work_area(e, h);
        } else if (!on && s.appbar_registered) {
            s.appbar_registered = false;
            platform::clear_strut(static_cast<platform::WindowId>(win->native_id()));
            change_type(win, false);
        }
        return ResultText{};
    }
    if (w == "setpos") {
        const QRect outer = win->frameGeometry();
        const int left = eval_int(e.args[1], outer.left()), top = eval_int(e.args[2], outer.top());
        const int right = left + eval_int(e.args[3], outer.right() + 1 - left);
        const int bottom = top + eval_int(e.args[4], outer.bottom() + 1 - top);
        claim(h, i, edge_of(e.args[0]), QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
        return ResultText{};
    }
    if (w == "refreshpos") {
        const platform::Edge edge = edge_of(e.args[0]);
        const QSize scr = screen_size(win), size = win->frameGeometry().size();
        QRect r(0, 0, scr.width(), scr.height());
        if (edge == platform::Edge::Left) r.setRight(size.width() - 1);
        if (edge == platform::Edge::Top) r.setBottom(size.height() - 1);
        if (edge == platform::Edge::Right) r.setLeft(scr.width() - size.width());
        if (edge == platform::Edge::Bottom) r.setTop(scr.height() - size.height());
        r = place_app_bar(h, i, edge, r);
        s.pos_x = static_cast<float>(r.left()) * 100;
        s.pos_y = static_cast<float>(r.top()) * 100;
        return ResultText{};
    }
    return e.call_user_command();
}

} // namespace

std::optional<ResultText> tray_and_bar_member(Engine& e, QtHost& h, int index) {
    if (e.header[2] == "statusicon") return status_icon(e, h, index);
    if (e.header[2] == "appbar") return app_bar(e, h, index);
    return std::nullopt;
}

} // namespace vyr::gui
