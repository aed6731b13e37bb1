// The "mouse" family: the pointer's position, cursor shapes for the engine and for each
// window, cursors from files, showing and hiding, synthesised buttons, and the modes the
// host window and the browser read.
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <array>

#include "files/paths.h"
#include "host/qt_host.h"
#include "platform/desktop_screen.h"
#include "platform/desktop_windows.h"
#include "platform/text.h"
#include "script/expr.h"
#include "system/cursor_file.h"
#include "system/mouse_state.h"
#include "windows/host_window.h"

namespace vyr::gui {

namespace {

using R = ResultText;
using platform::ButtonEvent;
using platform::MouseButton;
using system::MouseState;

R num(int v) {
    return int_to_text(v);
}

MouseState& state(Engine& e) {
    return e.subsystems.get<MouseState>();
}

// After a change of shapes or visibility, every window shows what it must now.
void dress_all(QtHost& h, MouseState& m) {
    // A slot below high_mark may hold no window, hence the null test.
    for (int i = 0; i < h.windows.high_mark; ++i)
        if (HostWindow* w = h.windows[i].window) m.dress(*w);
}

// The whole desktop; X11 addresses no more than 16-bit coordinates.
QRect desktop() {
    if (const std::optional<QRect> d = platform::desktop_bounds()) return *d;
    const QScreen* s = QGuiApplication::primaryScreen();
    // With no screen at all a one-pixel rectangle is returned, so the clamp in move_pointer()
    // still gets a lower bound that does not exceed the upper one.
    return s ? s->virtualGeometry() : QRect(0, 0, 1, 1);
}

R move_pointer(Engine& e) {
    const QRect d = desktop();
    // QRect's right() and bottom() are the last pixels inside: on a desktop 1920 wide starting at
    // 0, an x of 5000 becomes 1919.
    const int x = std::clamp(eval_int(e.args[0], 0), d.left(), d.right());
    const int y = std::clamp(eval_int(e.args[1], 0), d.top(), d.bottom());
    QCursor::setPos(x, y);
    return std::nullopt;
}

R button(Engine& e) {
    const std::string& which = e.header[2];
    const std::string& act = e.header[3];
    // Both words are checked before any event is built, so an unknown button or action sends
    // nothing and goes to the user command.
    if ((which != "left" && which != "right") || (act != "down" && act != "up" && act != "click"))
        return e.call_user_command();
    const MouseButton b = which == "left" ? MouseButton::Left : MouseButton::Right;
    // The first event is a press for "down" and "click" and a release for "up"; the second, a
    // release, is sent only for "click".
    std::array<ButtonEvent, 2> events{ButtonEvent{b, act != "up"}, ButtonEvent{b, false}};
    state(e).press_buttons(std::span(events.data(), act == "click" ? 2 : 1));
    return std::nullopt;
}

R load(Engine& e, QtHost& h) {
    const QString path = qt::to_qt(map_script_path(e.args[0]));
    // A folder is refused here as well as a missing file, and the cursor loaded earlier stays in
    // place.
    if (e.args[0].empty() || !QFileInfo(path).isFile()) {
        e.report_script_error("Cursor cannot be found : " + e.args[0]);
        return std::nullopt;
    }
    std::optional<QCursor> loaded = system::read_cursor_file(path);
    if (!loaded) {
        e.report_script_error("Cursor cannot be read : " + e.args[0]);
        return std::nullopt;
    }
    MouseState& m = state(e);
    // Stored before it is used as the screen shape: the next step copies it from here, and the
    // shape name "userdefined" finds it here later.
    m.user_cursor = std::move(loaded);
    // Only "0" loads the cursor without showing it; an empty A1 shows it at once.
    if (e.args[1] != "0") {
        m.set_screen_shape(m.user_cursor);
        dress_all(h, m);
    }
    return std::nullopt;
}

// The window under the pointer is one of this program's own: engine windows, its dialogs,
// message boxes and browser windows.
bool over_engine() {
    const QPoint at = QCursor::pos();
    const platform::WindowId under = platform::window_at(at.x(), at.y());
    if (!under) return false;
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.begin(), windows.end(), [under](const QWindow* w) {
        // handle() is tested first because winId() would create a native window for a QWindow that
        // has none yet.
        return w->handle() && static_cast<platform::WindowId>(w->winId()) == under;
    });
}

// The window's outer top-left corner on the screen.
QPoint outer_origin(const HostWindow& w) {
    // For a child widget frameGeometry() is relative to its parent, so its corner is mapped to the
    // screen instead.
    return w.isWindow() ? w.frameGeometry().topLeft() : w.mapToGlobal(QPoint(0, 0));
}

// mouse_family() sends only "x", "y", "cursor" and "isoverwindow" here, so what is left after the
// first three tests is "cursor".
R window_member(Engine& e, QtHost& h) {
    const int i = h.windows.resolve(e.header[1]);
    if (i < 0) {
        e.report_script_error("The window index is invalid.");
        return std::nullopt;
    }
    HostWindow& w = *h.windows[i].window;
    const std::string& m = e.header[2];
    // Counted from the outer corner: a pointer at 500 over a window starting at 480 gives 20, and
    // a pointer to the left of the window gives a negative number.
    if (m == "x") return num(QCursor::pos().x() - outer_origin(w).x());
    if (m == "y") return num(QCursor::pos().y() - outer_origin(w).y());
    if (m == "isoverwindow") return bool_to_text(h.windows[i].pointer_inside);
    MouseState& ms = state(e);
    // The shape is recorded even while a screen shape covers it, and appears once that is cleared.
    ms.set_window_shape(w, system::cursor_shape(e.args[0], &ms));
    ms.dress(w);
    return std::nullopt;
}

R mouse_family(Engine& e) {
    QtHost& h = QtHost::of(e);
    const std::string& w = e.header[1];
    const std::string& a0 = e.args[0];
    if (w == "x") return num(QCursor::pos().x());
    if (w == "y") return num(QCursor::pos().y());
    if (w == "cursor") {
        MouseState& m = state(e);
        // A word without a shape clears the screen shape, and dress_all() then gives the windows
        // back their own.
        m.set_screen_shape(system::cursor_shape(a0, &m));
        dress_all(h, m);
        return std::nullopt;
    }
    if (w == "visible") {
        MouseState& m = state(e);
        // Any argument but "1" counts as one hide, so two hides need two shows before the cursor
        // returns.
        m.show_cursor(a0 == "1");
        dress_all(h, m);
        return std::nullopt;
    }
    if (w == "pos") return move_pointer(e);
    if (w == "button") return button(e);
    if (w == "fingerdriven") {
        state(e).finger_driven = a0 == "1";
        return std::nullopt;
    }
    if (w == "load") return load(e, h);
    if (w == "isovervyr" || w == "isoverqex") return bool_to_text(over_engine());
    if (w == "rightclickmode") {
        state(e).right_click_mode = eval_int(a0, 0);
        return std::nullopt;
    }
    // The words above are matched first; from here the second word is taken as a window, but only
    // if the third is a known member.
    const std::string& m = e.header[2];
    if (m == "x" || m == "y" || m == "cursor" || m == "isoverwindow") return window_member(e, h);
    return e.call_user_command();
}

} // namespace

void install_mouse_family(QtHost& h) {
    h.engine.set_family(Family::Mouse, mouse_family);
}

} // namespace vyr::gui
