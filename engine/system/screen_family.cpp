// The "screen" family: monitors, the desktop's work area, screen pixels copied and read,
// and the display resolution.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "host/qt_host.h"
#include "platform/desktop_screen.h"
#include "script/expr.h"
#include "system/mouse_state.h"
#include "windows/draw_internal.h"

namespace vyr::gui {

namespace {

using R = ResultText;

// A display mode change reaches the toolkit's view of the screens a little later; scripts
// read the new size in their next statement, so the change waits for it this long at most.
constexpr int kModeSettleMs = 1000;

R num(long long v) {
    return int_to_text(static_cast<std::int32_t>(v));
}
int arg(const Engine& e, int k, int def) {
    return eval_int(e.args[static_cast<std::size_t>(k)], def);
}

QRect primary_geometry() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect();
}

R rect_member(Engine& e, const QRect& r) {
    const std::string& m = e.header[2];
    if (m == "left") return num(r.left());
    if (m == "top") return num(r.top());
    if (m == "width") return num(r.width());
    if (m == "height") return num(r.height());
    return e.call_user_command();
}

R monitor(Engine& e) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const std::string& m = e.header[2];
    if (m == "count") return num(screens.size());
    if (m != "left" && m != "top" && m != "width" && m != "height") return e.call_user_command();
    const int n = arg(e, 0, 0);
    if (n < 0 || n >= screens.size()) {
        e.report_script_error("The monitor number is invalid.");
        return std::nullopt;
    }
    return rect_member(e, screens[n]->geometry());
}

// The primary monitor without the bars the window manager keeps free.
QRect desktop_area() {
    const QRect primary = primary_geometry();
    const std::optional<QRect> work = platform::work_area();
    if (!work) return primary;
    const QRect both = work->intersected(primary);
    return both.isEmpty() ? primary : both;
}

bool on_a_monitor(const QPoint& p) {
    for (const QScreen* s : QGuiApplication::screens())
        if (s->geometry().contains(p)) return true;
    return false;
}

R getpixel(Engine& e) {
    const QPoint p(arg(e, 0, 0), arg(e, 1, 0));
    if (!on_a_monitor(p)) return "-1";
    const platform::ScreenPixels px = platform::grab_screen(QRect(p, QSize(1, 1)));
    if (px.image.isNull()) return "-1";
    return num(from_qcolor(QColor(px.image.pixel(0, 0))));
}

// The screen area (A0, A1) of width A2 and height A3 into the image at (A4, A5); what
// lies outside the desktop arrives black.
R copyto(Engine& e, QtHost& h) {
    Picture* pic = draw::find_image(h, e.header[2]).picture;
    if (!pic) {
        e.report_script_error("Invalid image.");
        return std::nullopt;
    }
    const QRect primary = primary_geometry();
    const long long sx = arg(e, 0, 0), sy = arg(e, 1, 0);
    const long long w = arg(e, 2, primary.width()), ht = arg(e, 3, primary.height());
    const long long dx = arg(e, 4, 0), dy = arg(e, 5, 0);
    if (!draw::grown(e, *pic, w, ht)) return std::nullopt;
    // The part of the target rectangle inside the image, in 64 bits: the sums may not fit.
    const long long left = std::max(dx, 0LL), top = std::max(dy, 0LL);
    const long long right = std::min<long long>(dx + w, pic->width());
    const long long bottom = std::min<long long>(dy + ht, pic->height());
    if (right <= left || bottom <= top) return std::nullopt;
    const QRect target(static_cast<int>(left), static_cast<int>(top),
                       static_cast<int>(right - left), static_cast<int>(bottom - top));
    const long long from_x = sx + (left - dx), from_y = sy + (top - dy);
    // A source wholly off any desktop X11 can address copies black.
    platform::ScreenPixels px;
    if (from_x > -32768 && from_x < 32768 && from_y > -32768 && from_y < 32768)
        px = platform::grab_screen(QRect(static_cast<int>(from_x), static_cast<int>(from_y),
                                         target.width(), target.height()));
    paint_on(pic->image, target, [&](QPainter& p) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(target, Qt::black);
        if (!px.image.isNull())
            p.drawImage(QPoint(target.x() + static_cast<int>(px.origin.x() - from_x),
                               target.y() + static_cast<int>(px.origin.y() - from_y)),
                        px.image);
    });
    return std::nullopt;
}

// Lets the toolkit hear of a mode change, so the next statement reads the new size.
void await_screen_size(int width, int height) {
    auto arrived = [&] {
        for (const QScreen* s : QGuiApplication::screens()) {
            const QSize size = s->geometry().size();
            if (size == QSize(width, height) || size == QSize(height, width)) return true;
        }
        return false;
    };
    QElapsedTimer waited;
    waited.start();
    while (!arrived() && waited.elapsed() < kModeSettleMs) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

R resolution(Engine& e) {
    auto& state = e.subsystems.get<system::MouseState>();
    const std::string& m = e.header[2];
    if (m == "set") {
        const int w = arg(e, 0, 640), ht = arg(e, 1, 480), bits = arg(e, 2, 24);
        if (!state.display.switch_to(w, ht, bits)) return "0";
        await_screen_size(w, ht);
        return "1";
    }
    if (m == "restore") {
        if (const auto back = state.display.restore()) await_screen_size(back->width, back->height);
        return std::nullopt;
    }
    return e.call_user_command();
}

R screen_family(Engine& e) {
    const std::string& w = e.header[1];
    if (w == "monitor") return monitor(e);
    if (w == "width") return num(primary_geometry().width());
    if (w == "height") return num(primary_geometry().height());
    if (w == "desktop") return rect_member(e, desktop_area());
    if (w == "getpixel") return getpixel(e);
    if (w == "copyto") return copyto(e, QtHost::of(e));
    if (w == "resolution") return resolution(e);
    return e.call_user_command();
}

} // namespace

void install_screen_family(QtHost& h) {
    h.engine.set_family(Family::Screen, screen_family);
}

} // namespace vyr::gui
