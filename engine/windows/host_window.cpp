#include "windows/host_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <limits>

#include "host/qt_host.h"
#include "platform/desktop_windows.h"
#include "platform/engine_messages.h"
#include "platform/key_codes.h"
#include "platform/own_windows.h"
#include "windows/motion.h"
#include "windows/outline.h"
#include "platform/text.h"
#include "system/mouse_state.h"

namespace vyr::gui {

namespace {

// A press must be held this long before the window follows the pointer.
constexpr int kDragDelayMs = 180;
constexpr int kEscapeCode = 27;

// With the mouse family's finger-driven flag a drag follows at once: a finger on a touch
// screen cannot hold still through the hold.
bool finger_driven(QtHost& host) {
    // Without any mouse state yet, the answer is false and the hold delay applies.
    const auto* m = host.engine.subsystems.find<system::MouseState>();
    return m && m->finger_driven;
}

}  // namespace

HostWindow::HostWindow(QtHost& host, int index) : host_(host), index_(index), anim_timer_(host.motion, *this) {
    setWindowFlags(Qt::FramelessWindowHint | (index == 0 && host.show_in_taskbar ? Qt::Window : Qt::Tool));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    resize_to(0, 0);
    WindowSlot& s = host.windows[index];
    s.background = std::make_unique<Picture>();
    s.follows_pos = true;
    s.tray_shown = s.appbar_registered = false;
    s.anchor_x = s.anchor_y = 0;
    s.last_key = 0;
    s.speed = 0;
    s.friction = s.sensibility = -1;
    window_timer_.setInterval(1000);
    connect(&window_timer_, &QTimer::timeout, this, [this] { fire("window:timer"); });
    // The cursor the script chose for all windows, or hid, holds for new windows too.
    if (auto* m = host.engine.subsystems.find<system::MouseState>()) m->dress(*this);
    if (index == 0) {
        activation_skip_ = 2;
        // The main window's first engine-timer tick fires "load": on the first pass of the
        // event loop, after "initialize" (a 10 ms wait here was a quarter of start-up).
        QTimer::singleShot(0, this, [this] { first_tick(); });
    }
}

bool HostWindow::event(QEvent* e) {
    // Other engines learn from a mark on the window that it speaks their protocol; the
    // window system's window is made again when flags change, and loses the mark.
    if ((e->type() == QEvent::WinIdChange || e->type() == QEvent::Show) && existing_id())
        platform::mark_engine_window(static_cast<platform::WindowId>(existing_id()));
    return QWidget::event(e);
}

void HostWindow::fire(const char* name, bool suffix) { host_.fire(name, index_, suffix); }

void HostWindow::first_tick() {
    // The timer may run after the slot was emptied or given to another window, so both are checked
    // before anything is touched.
    if (!host_.windows.occupied(index_) || host_.windows[index_].window != this) return;
    if (host_.hidden_mode) hide();
    else setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // "load" fires before the window is shown, so the script can set it up unseen. Changing a
    // window flag above hides a widget, which is another reason for show() to come last.
    host_.fire("load", index_, true, true);
    if (!host_.hidden_mode && host_.windows.occupied(index_)) show();
}

void HostWindow::paintEvent(QPaintEvent*) {
    WindowSlot& s = host_.windows[index_];
    if (s.window != this || !s.background) return;
    Picture& bg = *s.background;
    QPainter p(this);
    // A request from show_part is used once and then cleared, so the next paint draws the whole
    // background again.
    if (!part_to_.isNull()) {
        p.drawImage(part_to_, bg.image, part_from_);
        part_from_ = part_to_ = QRect();
        return;
    }
    // The background grows with the window and never shrinks.
    bg.grow(width(), height());
    p.drawImage(QPoint(0, 0), bg.image, QRect(0, 0, width(), height()));
    if (colour_key_) apply_mask();
}

// Looks up the native id without creating a native window. event() depends on this, because
// winId() would create one in the middle of the notification.
WId HostWindow::existing_id() const {
    if (const QWindow* w = windowHandle(); w && w->handle()) return w->winId();
    return internalWinId();
}

// Unlike existing_id, this may create the native window to get an id.
WId HostWindow::native_id() {
    if (QWindow* w = windowHandle()) return w->winId();
    return winId();
}

// The rectangles are stored before repaint(), which calls paintEvent at once for a visible window
// and not at some later time.
void HostWindow::show_part(QRect from, QRect to) {
    part_from_ = from;
    part_to_ = to;
    repaint(to);
}

void HostWindow::set_outline(const QRegion& region) {
    outline_ = region;
    apply_mask();
}

void HostWindow::set_colour_key(std::optional<quint32> key) {
    colour_key_ = key;
    apply_mask();
}

// Clicks go where the window is drawn: the mask is both what shows and what takes input.
void HostWindow::apply_mask() {
    // Starts from the outline and narrows it by the colour key. An empty outline means no limit,
    // so the keyed region is then used alone.
    QRegion shown = outline_;
    const Picture* bg = host_.windows[index_].background.get();
    if (colour_key_ && bg) {
        const QSize area(std::min(width(), bg->image.width()), std::min(height(), bg->image.height()));
        // Scanning the picture is costly and paintEvent comes here on every full paint, so the
        // last region is kept. It is made again only if the image, the key or the covered size has
        // changed.
        if (keyed_.image != bg->image.cacheKey() || keyed_.key != *colour_key_ || keyed_.size != area) {
            keyed_ = {bg->image.cacheKey(), *colour_key_, area, QRegion()};
            QImage im = bg->image;  // the scan may convert its own copy
            outline::Outline keyed;
            keyed.max_polygons = keyed.max_points = std::numeric_limits<int>::max();
            if (outline::add_runs(im, 0, 0, area.width(), area.height(), 0, 0, static_cast<int>(*colour_key_),
                                  keyed))
                keyed_.visible = outline::to_region(keyed);
        }
        const QRegion& visible = keyed_.visible;
        shown = shown.isEmpty() ? visible : shown.intersected(visible);
        // An empty region would clear the mask below and show the entire window, so a single pixel
        // outside the window stands for "nothing visible".
        if (shown.isEmpty()) shown = QRegion(-1, -1, 1, 1);  // all see-through: nothing left to show
    }
    if (shown.isEmpty()) clearMask();
    else if (shown != mask()) setMask(shown);
}

void HostWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    setFocus();
    WindowSlot& s = host_.windows[index_];
    if (s.movable) {
        // Only arms the drag; mouseMoveEvent carries it out once the hold time has passed. The
        // anchor is the grabbed point inside the window, and setting the speed to 0 stops a throw
        // still under way from carrying on at its old speed.
        s.drag_state = 2;
        s.anchor_x = static_cast<int>(e->position().x());
        s.anchor_y = static_cast<int>(e->position().y());
        press_time_.start();
        press_pos_ = pos();
        samples_[0] = samples_[1] = QPoint(0, 0);
        s.speed = 0;
    }
    fire("mouse:down");
}

void HostWindow::mouseMoveEvent(QMouseEvent* e) {
    WindowSlot& s = host_.windows[index_];
    const QPoint global = e->globalPosition().toPoint();
    if (s.drag_state == 2 && s.movable && press_time_.isValid() &&
        (press_time_.elapsed() > kDragDelayMs || finger_driven(host_))) {
        // With the pointer at (500, 300) and the anchor at (20, 10) the window's corner belongs at
        // (480, 290), which keeps the grabbed point under the pointer. Child windows use their
        // parent's coordinates.
        int left = global.x() - s.anchor_x, top = global.y() - s.anchor_y;
        if (parentWidget()) {
            QPoint local = parentWidget()->mapFromGlobal(global);
            left = local.x() - s.anchor_x;
            top = local.y() - s.anchor_y;
        }
        if (!s.can_go_out) {
            QSize area = parentWidget() ? parentWidget()->size()
                                        : (screen() ? screen()->geometry().size() : QSize(0, 0));
            // A window 200 wide in an area of 800 may start from 0 to 600. If it is wider than the
            // area, the inner max keeps the range valid and the window stays at 0.
            left = std::clamp(left, 0, std::max(0, area.width() - width()));
            top = std::clamp(top, 0, std::max(0, area.height() - height()));
        }
        // Positions are kept times 100, so 480 is stored as 48000. Axis 1 allows only sideways
        // movement, axis 2 only up and down, and 0 both.
        if (s.move_axis == 0 || s.move_axis == 1) s.pos_x = static_cast<float>(left) * 100;
        if (s.move_axis == 0 || s.move_axis == 2) s.pos_y = static_cast<float>(top) * 100;
        fire("move");
    }
    // The "move" script may have unloaded this window.
    if (!host_.windows.occupied(index_)) return;
    if (global != samples_[0]) fire("mouse:move");
    // Keeps the last two pointer positions; the older one gives the direction of a throw on
    // release.
    samples_[0] = samples_[1];
    samples_[1] = global;
}

void HostWindow::mouseReleaseEvent(QMouseEvent* e) {
    WindowSlot& s = host_.windows[index_];
    if (e->button() == Qt::RightButton) {
        if (s.rightclick_closes) {
            close_by_gesture();
        } else {
            fire("mouse:rightclick");
            fire("mouse:right:click");
        }
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    s.drag_state = 0;
    fire("mouse:up");
    if (!host_.windows.occupied(index_)) return;
    // A press that left the window where it was counts as a click, however long it was held.
    if (!s.movable || pos() == press_pos_) {
        fire("mouse:click");
        return;
    }
    // A drag that ends while the pointer still moves throws the window.
    const QPoint now = e->globalPosition().toPoint();
    // Measured from the release point back to the older sample, so the signs are opposite to the
    // movement. A throw needs a change on both axes.
    int dx = samples_[0].x() - now.x(), dy = samples_[0].y() - now.y();
    if (dx != 0 && dy != 0 && s.sensibility > 0) {
        double angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / M_PI;
        // For the pointer's travel, 0 means down, 90 left, 180 up and 270 right. Moving right and
        // up by 10 gives dx -10 and dy 10, an angle of 135 and a heading of 225.
        int heading = static_cast<int>(angle + 90.0);
        while (heading < 0) heading += 360;
        while (heading > 359) heading -= 360;
        QSize scr = screen() ? screen()->geometry().size() : QSize(0, 0);
        // Weighted by the screen size: on 1920 by 1080, dx 5, dy 2 and sensibility 10 give (9600 +
        // 2160) * 10 / 1000 = 117. A result of 0 means no throw.
        int speed = (std::abs(scr.width() * dx) + std::abs(scr.height() * dy)) * s.sensibility / 1000;
        if (speed > 0) {
            if (s.move_axis == 1) heading = heading < 180 ? 90 : 270;
            if (s.move_axis == 2) heading = (heading > 90 && heading < 270) ? 180 : 0;
            s.heading = heading;
            s.speed = speed;
            fire("anim:start");
            // The "anim:start" script may unload the window, so the timer starts only if the slot
            // is still in use.
            if (host_.windows.occupied(index_)) anim_timer_.start();
        }
    }
}

void HostWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    fire("mouse:doubleclick");
    fire("mouse:dblclick");
}

void HostWindow::wheelEvent(QWheelEvent* e) {
    fire(e->angleDelta().y() < 0 ? "mouse:wheel:down" : "mouse:wheel:up");
}

void HostWindow::keyPressEvent(QKeyEvent* e) {
    key_down(platform::script_key_code(e->key(), e->text()));
    // key_down may close the window through Escape or a script, so the typed text is handled only
    // if this window still owns the slot.
    if (!host_.windows.occupied(index_) || host_.windows[index_].window != this) return;
    if (!e->text().isEmpty() && e->text()[0].isPrint()) key_press(qt::from_qt(e->text()));
}

void HostWindow::keyReleaseEvent(QKeyEvent* e) {
    // Releases made by auto-repeat are skipped. held_ therefore stays true, and a key held down
    // fires "keyboard:down" once while "keyboard:press" repeats.
    if (e->isAutoRepeat()) return;
    key_up();
}

void HostWindow::key_down(int code) {
    WindowSlot& s = host_.windows[index_];
    if (code == kEscapeCode && s.escape_closes) {
        close_by_gesture();
        return;
    }
    // Another key pressed during the hold counts as new, replaces the held one and clears the last
    // character before the event fires.
    if (!(held_ && code == held_key_)) {
        s.last_key = code;
        held_key_ = code;
        s.last_char.clear();
        held_ = true;
        fire("keyboard:down");
    }
}

void HostWindow::key_press(const std::string& typed) {
    host_.windows[index_].last_char = typed;
    fire("keyboard:press");
}

void HostWindow::key_up() {
    held_ = false;
    host_.windows[index_].last_char.clear();
    fire("keyboard:up");
}

void HostWindow::close_by_gesture() {
    if (index_ == 0) host_.shutdown_engine();
    else host_.unload_window(index_);
}

void HostWindow::close_from_engine() {
    // Must be set before close(), so that closeEvent neither shuts the engine down again nor lets
    // a script cancel the closing.
    engine_closing_ = true;
    close();
}

void HostWindow::closeEvent(QCloseEvent* e) {
    // Fires for every close, including those from the engine, and before cancel_close is read, so
    // the script's handler can still set it.
    host_.engine.fire_event("window:close", false, index_, true);
    if (index_ == 0 && !engine_closing_) {
        host_.shutdown_engine();
        // If the engine is not closing after the shutdown call, the main window has to stay open.
        if (!host_.engine.closing) {
            e->ignore();
            return;
        }
    }
    if (!engine_closing_ && host_.engine.cancel_close) {
        e->ignore();
        return;
    }
    e->accept();
}

void HostWindow::move_to(int x, int y) {
    asked_pos_ = QPoint(x, y);
    // Top-level windows go straight to the display; the toolkit learns the new place from
    // the display's answer, as it does when a window manager moves a window.
    if (isWindow() && windowHandle() && testAttribute(Qt::WA_WState_Created) &&
        platform::move_top_level(*windowHandle(), x, y))
        return;
    move(x, y);
}

void HostWindow::resize_to(int w, int h) {
    asked_size_ = QSize(w, h);
    resize(w, h);
}

void HostWindow::set_geometry(int x, int y, int w, int h) {
    asked_pos_ = QPoint(x, y);
    asked_size_ = QSize(w, h);
    setGeometry(x, y, w, h);
}

void HostWindow::resizeEvent(QResizeEvent*) {
    if (!host_.windows.occupied(index_) || host_.windows[index_].window != this) return;
    // A size nobody asked for comes from outside. One such resize after a state change is absorbed
    // by clearing the flag; others fire "window:sizing".
    if (size() != asked_size_) {
        asked_size_ = size();
        if (state_change_) state_change_ = false;
        else fire("window:sizing");
    }
    if (isVisible() && host_.windows.occupied(index_)) fire("resize");
}

void HostWindow::moveEvent(QMoveEvent*) {
    if (!host_.windows.occupied(index_) || host_.windows[index_].window != this) return;
    if (pos() != asked_pos_) {
        asked_pos_ = pos();
        if (!state_change_ && isVisible()) fire("window:moving");
        // "window:moving" may have unloaded the window, so the two events below must not fire for
        // an empty slot.
        if (!host_.windows.occupied(index_)) return;
    }
    fire("window:move");
    fire("winmove", false);
}

void HostWindow::enterEvent(QEnterEvent*) {
    WindowSlot& s = host_.windows[index_];
    // The flag pairs enter and exit events, so repeated enter notices fire "mouse:enter" only
    // once.
    if (s.pointer_inside) return;
    s.pointer_inside = true;
    fire("mouse:enter");
}

void HostWindow::leaveEvent(QEvent*) {
    WindowSlot& s = host_.windows[index_];
    if (!s.pointer_inside) return;
    s.pointer_inside = false;
    fire("mouse:exit");
}

void HostWindow::changeEvent(QEvent* e) {
    // The window system minimising or restoring the application, seen by the main window.
    if (e->type() == QEvent::WindowStateChange && index_ == 0 && !host_.state_by_script) {
        // The old state is compared with the current one, so only a real change into or out of
        // minimised fires an event, not a change such as maximising.
        const bool was = static_cast<QWindowStateChangeEvent*>(e)->oldState().testFlag(Qt::WindowMinimized);
        if (isMinimized() && !was) host_.fire("minimize", 0, true, true);
        else if (!isMinimized() && was) host_.fire("restore", 0, true);
    }
    if (e->type() == QEvent::ActivationChange && host_.windows.occupied(index_)) {
        if (activation_skip_ > 0) {
            --activation_skip_;
        } else {
            // Focus events fire even for a hidden window, while the activate pair needs it to be
            // visible. Visibility is read after the first script has run, so a window hidden by it
            // gets no second event.
            fire(isActiveWindow() ? "window:gotfocus" : "window:lostfocus");
            if (isVisible()) fire(isActiveWindow() ? "window:activate" : "window:deactivate");
        }
    }
    QWidget::changeEvent(e);
}

}  // namespace vyr::gui
