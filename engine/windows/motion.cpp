/*
 * Moves script windows along a heading, slows them by friction and turns them back at the edges of
 * their area. The "anim" family changes the motion values in a window's slot and starts its
 * MotionClock; one shared MotionFrames timer finds the clocks that are due and runs motion_tick
 * for them. Positions and speeds are kept in hundredths of a pixel, and a tick only updates the
 * slot and asks for the idle step. Script handlers run inside a tick and may close or restart
 * windows, so slots and clocks are looked at again after events fire.
 */
#include "windows/motion.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "host/qt_host.h"
#include "script/expr.h"
#include "windows/host_window.h"

namespace vyr::gui {

namespace {

// The counters are 32-bit: results wrap around as they always have.
int wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

double radians(int degrees) { return degrees * std::numbers::pi / 180.0; }

// How far a window may go: its parent's client area or the screen, less its own size.
QSize motion_area(QtHost& h, const WindowSlot& s) {
    const HostWindow* w = s.window;
    const QSize outer = w->frameGeometry().size();
    QSize area;
    if (s.parent >= 0 && h.windows.occupied(s.parent)) {
        area = h.windows[s.parent].window->size();
    } else {
        QScreen* scr = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        area = scr ? scr->geometry().size() : QSize(0, 0);
    }
    return {area.width() - outer.width(), area.height() - outer.height()};
}

// The upper limit comes last and wins when the window is larger than its area: 1000 wide in 800
// gives a limit of -200, so pos_x ends at -20000.
void limit_to_area(WindowSlot& s, QSize max) {
    if (s.pos_x < 0) s.pos_x = 0;
    if (s.pos_y < 0) s.pos_y = 0;
    if (static_cast<float>(max.width()) < s.pos_x * 0.01f) s.pos_x = static_cast<float>(max.width()) * 100;
    if (static_cast<float>(max.height()) < s.pos_y * 0.01f) s.pos_y = static_cast<float>(max.height()) * 100;
}

// Script angles turn counter-clockwise from "right"; headings clockwise from "down".
int script_angle(int heading) {
    // Heading 0 (down) gives 270; heading 300 gives -30, hence 330.
    const int a = wrap32(270 - std::int64_t{heading});
    return a < 0 ? wrap32(std::int64_t{a} + 360) : a;
}

}  // namespace

// Takes 64 bits so that callers can add or negate int headings without overflow. The remainder
// keeps the sign, so -90 stays -90 and becomes 270.
int normal_heading(std::int64_t heading) {
    heading %= 360;
    return static_cast<int>(heading < 0 ? heading + 360 : heading);
}

void motion_tick(QtHost& h, int i) {
    if (!h.windows.occupied(i)) return;
    WindowSlot& s = h.windows[i];
    // tick_running keeps a handler that waits in its own event loop from having its window ticked
    // again meanwhile. These early returns leave the clock running, so motion resumes once the
    // condition is gone.
    if (s.sensibility < 1 || s.tick_running || s.drag_state == 2) return;
    HostWindow* w = s.window;
    s.tick_running = true;
    const QSize max = motion_area(h, s);
    // Returns whether the slot is still occupied; after false, `s` and `w` must not be used.
    auto fire = [&h, i](const char* name) {
        h.fire(name, i);
        return h.windows.occupied(i);
    };
    // Reached one tick after friction has brought the speed to 0. The clock stops before the
    // event, so a handler that sets a new speed can start it again.
    if (s.speed < 1) {
        w->anim_timer().stop();
        if (!s.can_go_out) limit_to_area(s, max);
        fire("anim:end");
    } else {
        // Friction acts before the step: speed 500 with friction 3 becomes 470, a move of 4.7
        // pixels in this tick.
        s.speed = std::max(0, wrap32(std::int64_t{s.speed} - std::int64_t{s.friction} * 10));
        const double a = radians(s.heading);
        s.pos_x = static_cast<float>(s.pos_x - std::sin(a) * s.speed);
        s.pos_y = static_cast<float>(s.pos_y + std::cos(a) * s.speed);
        if (!s.can_go_out) limit_to_area(s, max);
        // Each edge is tested on what the previous one left; a handler may close the window.
        bool alive = fire("anim:move");
        struct Edge {
            const char* name;
            bool vertical, far;
        };
        static constexpr Edge kEdges[] = {{"hit:screenborder:right", false, true},
                                          {"hit:screenborder:left", false, false},
                                          {"hit:screenborder:bottom", true, true},
                                          {"hit:screenborder:top", true, false}};
        for (const Edge& edge : kEdges) {
            if (!alive) break;
            const float at = (edge.vertical ? s.pos_y : s.pos_x) * 0.01f;
            const int limit = edge.vertical ? max.height() : max.width();
            if (edge.far ? !(static_cast<float>(limit) <= at) : !(at <= 0)) continue;
            // A side edge mirrors left and right, a top or bottom edge up and down. In the bottom
            // right corner both apply: 330 becomes 30, then 150, straight back.
            s.heading = normal_heading(edge.vertical ? -std::int64_t{s.heading} - 180 : -std::int64_t{s.heading});
            alive = fire(edge.name) && fire("hit:screenborder");
        }
    }
    if (h.windows.occupied(i)) s.tick_running = false;
    h.schedule_idle();
}

namespace {

constexpr std::int64_t kPeriodNs = std::int64_t{MotionFrames::kIntervalMs} * 1'000'000;

}  // namespace

void MotionClock::start() { frames_.start(*this); }

MotionFrames::MotionFrames(QtHost& host) : host_(host) {
    // Single shot because frame() works out a new delay each time.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { frame(); });
}

void MotionFrames::start(MotionClock& c) {
    if (!clock_.isValid()) clock_.start();
    c.active_ = true;
    c.due_ = clock_.nsecsElapsed() + kPeriodNs;
    c.order_ = ++starts_;
    // A stopped clock stays listed until the next frame clears it out, so a restart before then
    // must not add the window twice.
    if (!c.listed_) {
        moving_.emplace_back(&c.window_);
        c.listed_ = true;
    }
    // The first window to move sets the frames' beat: its ticks come as its own timer's would.
    if (!timer_.isActive()) {
        next_frame_ = c.due_;
        timer_.start(kIntervalMs);
    }
}

void MotionFrames::frame() {
    std::int64_t now = clock_.nsecsElapsed();
    // Late by a whole frame (a long handler, a loaded machine): the beat goes on from now.
    if (now - next_frame_ >= kPeriodNs) next_frame_ = now;
    // With a beat at 100 ms the limit is 110: a window due at 108 ticks now, one due at 112 waits
    // for the frame at 120.
    const std::int64_t limit = next_frame_ + kPeriodNs / 2;
    next_frame_ += kPeriodNs;
    // Armed before the ticks: a handler that waits in a loop of its own (a message box)
    // holds up only its own window, as when every window had a timer of its own.
    now = clock_.nsecsElapsed();
    // The delay is measured to the planned beat, so small delays don't add up, and is rounded up
    // so that the timer doesn't fire ahead of it.
    timer_.start(static_cast<int>(std::max<std::int64_t>(0, (next_frame_ - now + 999'999) / 1'000'000)));

    // A separate list, since handlers may start windows and so change moving_. The QPointers turn
    // null for windows deleted along the way.
    std::vector<QPointer<HostWindow>> due;
    for (const QPointer<HostWindow>& w : moving_)
        if (w && w->anim_timer().active_ && w->anim_timer().due_ < limit) due.push_back(w);
    std::sort(due.begin(), due.end(), [](const QPointer<HostWindow>& a, const QPointer<HostWindow>& b) {
        const MotionClock &x = a->anim_timer(), &y = b->anim_timer();
        return x.due_ != y.due_ ? x.due_ < y.due_ : x.order_ < y.order_;
    });
    for (const QPointer<HostWindow>& w : due) {
        if (!w) continue;
        MotionClock& c = w->anim_timer();
        // An earlier tick's handler may have stopped this timer or started it again.
        if (!c.active_ || c.due_ >= limit) continue;
        // A timer that fell behind skips the ticks it missed.
        do c.due_ += kPeriodNs;
        while (c.due_ < limit);
        // due_ has already moved on, so a frame run from inside a handler doesn't repeat this
        // tick, and a start() in a handler keeps the time it sets.
        const int i = w->index();
        if (host_.windows.occupied(i) && host_.windows[i].window == w) motion_tick(host_, i);
    }
    std::erase_if(moving_, [](const QPointer<HostWindow>& w) {
        if (!w) return true;
        MotionClock& c = w->anim_timer();
        if (c.active_) return false;
        // Lets a later start() list the window again.
        c.listed_ = false;
        return true;
    });
    if (moving_.empty()) timer_.stop();
}

namespace {

using R = ResultText;

R anim_family(Engine& e) {
    QtHost& h = QtHost::of(e);
    const int i = h.windows.resolve(e.header[1]);
    if (i < 0) {
        e.report_script_error("The window index is invalid.");
        return std::nullopt;
    }
    WindowSlot& s = h.windows[i];
    HostWindow* w = s.window;
    const std::string& m = e.header[2];
    const std::string& a0 = e.args[0];
    const bool query = a0.empty();
    if (m == "turn") {
        const std::string& way = e.header[3];
        if (way != "left" && way != "right") return e.call_user_command();
        s.heading = normal_heading(std::int64_t{s.heading} + (way == "left" ? -1 : 1) * std::int64_t{eval_int(a0, 0)});
        return std::nullopt;
    }
    if (m == "move") {
        // -1 marks a position not yet taken over from the widget.
        if (s.pos_x == -1) s.pos_x = static_cast<float>(w->x()) * 100;
        if (s.pos_y == -1) s.pos_y = static_cast<float>(w->y()) * 100;
        const double a = radians(s.heading);
        // The distance is in hundredths of a pixel and its signs are opposite to the tick's: at
        // heading 0, 500 goes 5 pixels up. Any word in header[3] reverses that.
        const double d = eval_int(a0, 0) * (e.header[3].empty() ? 1.0 : -1.0);
        s.pos_x = static_cast<float>(s.pos_x + std::sin(a) * d);
        s.pos_y = static_cast<float>(s.pos_y - std::cos(a) * d);
        h.schedule_idle();
        return std::nullopt;
    }
    if (m == "direction") {
        if (query) return int_to_text(script_angle(s.heading));
        const int hd = wrap32(270 - std::int64_t{eval_int(a0, 0)});
        s.heading = hd < 0 ? wrap32(std::int64_t{hd} + 360) : hd;
        return std::nullopt;
    }
    if (m == "sensibility" || m == "friction") {
        int& v = m == "sensibility" ? s.sensibility : s.friction;
        if (query) return int_to_text(v);
        v = eval_int(a0, 0);
        return std::nullopt;
    }
    if (m == "speed") {
        // Whole pixels per tick, the fraction dropped: 470 reads as 4.
        if (query) return int_to_text(s.speed / 100);
        s.speed = wrap32(std::int64_t{eval_int(a0, 0)} * 100);
        w->repaint();
        // Started for speed 0 too: the next tick that runs then stops the clock and fires
        // "anim:end".
        w->anim_timer().start();
        return std::nullopt;
    }
    return e.call_user_command();
}

}  // namespace

void install_anim_family(QtHost& h) { h.engine.set_family(Family::Anim, anim_family); }

}  // namespace vyr::gui
