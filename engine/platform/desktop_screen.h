#pragma once
// The screen as the display server shows it: the work area the window manager leaves to
// applications, and the pixels on the screen. Coordinates are those of the whole desktop
// (the X11 root window). Without an X11 display every function answers nothing.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <optional>

namespace vyr::platform {

// The whole desktop: the bounding rectangle of every monitor.
std::optional<QRect> desktop_bounds();

// The work area of the current desktop as the window manager publishes it (_NET_WORKAREA:
// the desktop without docked bars); nothing when no window manager publishes one.
std::optional<QRect> work_area();

// What the screen shows in `area`: the part of it that lies on the desktop, as a 32-bit
// image, and where that part starts. A null image when no part lies on the desktop.
struct ScreenPixels {
    QImage image;
    QPoint origin;
};
ScreenPixels grab_screen(const QRect& area);

} // namespace vyr::platform
