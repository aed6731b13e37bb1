// How a script window looks: its border and border icons, its outline (from a picture, an
// ellipse, a rounded rectangle or a point list), see-through colours, alpha and click-through,
// and pictures loaded as its background.
#include <QFile>
#include <QFileInfo>
#include <QPainterPath>

#include "host/qt_host.h"
#include "platform/text.h"
#include "windows/appearance.h"
#include "windows/draw_internal.h"
#include "windows/host_window.h"
#include "windows/outline.h"

namespace vyr::gui {

namespace {

using R = ResultText;
using draw::arg_int;
using draw::given;

// For arguments that are on by default: a missing one counts as yes, and only a first character of
// '0' turns it off.
bool not_zero(const std::string& a) { return a.empty() || a[0] != '0'; }

// Keeps a background that is already there; a new one takes the outer size of the window. Drawing
// depends on it, since find_image in the draw family yields no target for a window without a
// background.
void ensure_background(WindowSlot& s) {
    if (s.background) return;
    s.background = std::make_unique<Picture>();
    const QSize outer = s.window->frameGeometry().size();
    s.background->resize(outer.width(), outer.height());
}

// Outer size, for the frameless windows scripts shape: the widget's own size.
void resize_outer(HostWindow* w, int width, int height) {
    // The frame's share is the outer size less the inner size. With a frame adding 16 in width, an
    // outer width of 200 asks for an inner width of 184; sizes smaller than the frame end at 0.
    const QSize frame = w->frameGeometry().size() - w->size();
    w->resize_to(std::max(0, width - frame.width()), std::max(0, height - frame.height()));
}

// Qt hides a window when its flags are set, so visibility is read beforehand and the window shown
// again afterwards. Equal flags return early and spare the window that hiding.
void set_flags_keeping_shown(HostWindow* w, Qt::WindowFlags flags) {
    if (w->windowFlags() == flags) return;
    const bool shown = w->isVisible();
    w->setWindowFlags(flags);
    if (shown) w->show();
}

// Works out the complete set of flags from the slot's border style and icons, so both commands can
// store their settings and call this in any order.
Qt::WindowFlags frame_flags(const QtHost& h, int i) {
    const WindowSlot& s = h.windows.entries[static_cast<std::size_t>(i)];
    const HostWindow* w = s.window;
    if (s.parent >= 0) return w->windowFlags();  // a window inside another has no frame
    // These two flags are not part of the border and are carried over. Without that, changing the
    // border would undo the click-through set by transparency.
    Qt::WindowFlags f = w->windowFlags() & (Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput);
    const char style = s.border_style;
    const bool tool = style == '4' || style == '5';
    if (style == '0') f |= Qt::Dialog;
    else if (tool || !(i == 0 && h.show_in_taskbar)) f |= Qt::Tool;
    else f |= Qt::Window;
    // Style '1', an empty style (stored as a zero byte) and anything outside '0' to '5' give a
    // frameless window, for which the icon settings are not looked at.
    if (style < '0' || style > '5' || style == '1') return f | Qt::FramelessWindowHint;
    // CustomizeWindowHint switches off Qt's default title bar hints, so each wanted button has to
    // be asked for by its own flag.
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (s.border_icons[0]) f |= Qt::WindowSystemMenuHint;
    if (s.border_icons[1]) f |= Qt::WindowMinimizeButtonHint;
    if (s.border_icons[2]) f |= Qt::WindowMaximizeButtonHint;
    if (s.border_icons[3]) f |= Qt::WindowContextHelpButtonHint;
    return f;
}

R border_style(Engine& e, QtHost& h, int i) {
    WindowSlot& s = h.windows[i];
    s.border_style = e.args[0].empty() ? '\0' : e.args[0][0];
    s.follows_pos = s.border_style == '1' || e.args[1] == "1";
    set_flags_keeping_shown(s.window, frame_flags(h, i));
    return std::nullopt;
}

R border_icons(Engine& e, QtHost& h, int i) {
    WindowSlot& s = h.windows[i];
    // All four are replaced on each call, so an icon left out is switched off rather than kept.
    for (int k = 0; k < 4; ++k) s.border_icons[static_cast<std::size_t>(k)] = e.args[static_cast<std::size_t>(k)] == "1";
    set_flags_keeping_shown(s.window, frame_flags(h, i));
    return std::nullopt;
}

R transparency(Engine& e, QtHost& h, int i) {
    WindowSlot& s = h.windows[i];
    HostWindow* w = s.window;
    const bool key = given(e, 0), alpha = given(e, 1);
    // The click-through state is saved on the first call only. Later calls would otherwise save a
    // state that this command had itself set, and the reset below could not get back to the first
    // one.
    if (!s.style_saved) {
        s.style_saved = true;
        s.saved_click_through = w->windowFlags().testFlag(Qt::WindowTransparentForInput);
    }
    bool click_through = s.saved_click_through;
    // With neither a key colour nor an alpha given, the window goes back to opaque, unkeyed and
    // its saved click-through state.
    if (!key && !alpha) {
        w->set_colour_key(std::nullopt);
        w->setWindowOpacity(1.0);
    } else {
        // The third argument can add click-through but not remove it from a window that had it at
        // the start.
        click_through = click_through || e.args[2] == "1";
        w->set_colour_key(key ? std::optional<quint32>(static_cast<quint32>(arg_int(e, 0, 0)) & 0xffffff)
                              : std::nullopt);
        // Alpha runs from 0 to 255 and Qt's opacity from 0 to 1: 51 becomes 0.2, and 300 is first
        // clamped to 255 and gives 1.0.
        w->setWindowOpacity(alpha ? std::clamp(arg_int(e, 1, 0), 0, 255) / 255.0 : 1.0);
    }
    Qt::WindowFlags f = w->windowFlags();
    f.setFlag(Qt::WindowTransparentForInput, click_through);
    set_flags_keeping_shown(w, f);
    w->repaint();
    return "1";
}

R shape_ellipse_or_rect(Engine& e, HostWindow* w, WindowSlot& s, bool ellipse) {
    // Measured before the resize below, because it supplies the default width and height. With x
    // at 10 and no width given, a window 200 wide becomes 210 wide.
    const QSize outer = w->frameGeometry().size();
    const int x = arg_int(e, 0, 0), y = arg_int(e, 1, 0);
    const int width = arg_int(e, 2, outer.width()), height = arg_int(e, 3, outer.height());
    resize_outer(w, x + width, y + height);
    QRegion region;
    const int cw = arg_int(e, 4, 0), ch = arg_int(e, 5, 0);
    if (ellipse) {
        region = QRegion(x, y, width, height, QRegion::Ellipse);
    } else if (cw == 0 && ch == 0) {
        region = QRegion(x, y, width, height);
    } else {
        QPainterPath path;
        // The script gives the full width and height of the corner ellipse while Qt wants radii,
        // hence the halving: 20 and 10 become 10 and 5.
        path.addRoundedRect(QRectF(x, y, width, height), cw / 2.0, ch / 2.0);
        region = QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
    }
    w->set_outline(region);
    ensure_background(s);
    return std::nullopt;
}

R shape_load(Engine& e, QtHost& h, int i) {
    WindowSlot& s = h.windows[i];
    const QString path = draw::script_file(e.args[0]);
    // A missing file is passed over without a report; only a file that is there but cannot be
    // decoded is reported.
    if (!QFileInfo(path).isFile()) return std::nullopt;
    QImage pic = read_picture_file(path);
    if (pic.isNull()) {
        e.report_script_error("Image cannot be read : " + e.args[0]);
        return std::nullopt;
    }
    // The rectangle starts at 0, 0 and so does the target, so the outline lines up with the
    // picture when that is also shown as the background.
    build_region_from_bitmap(e, h, i, &pic, {0, 0, pic.width(), pic.height()}, 0, 0, arg_int(e, 3, -1), "");
    if (not_zero(e.args[2])) resize_outer(s.window, pic.width(), pic.height());
    ensure_background(s);
    if (not_zero(e.args[1])) s.background->image = pic, s.background->bits = 24;
    s.window->repaint();
    return std::nullopt;
}

R shape_from(Engine& e, QtHost& h, int i) {
    WindowSlot& s = h.windows[i];
    Picture* pic = draw::find_image(h, e.header[4]).picture;
    if (!pic) {
        e.report_script_error("Invalid image.");
    } else {
        const int x = arg_int(e, 0, 0), y = arg_int(e, 1, 0);
        // The rectangle defaults to the full size of the picture, even when x or y is given.
        const pixels::Rect r{x, y, arg_int(e, 2, pic->width()), arg_int(e, 3, pic->height())};
        build_region_from_bitmap(e, h, i, &pic->image, r, arg_int(e, 4, 0), arg_int(e, 5, 0), arg_int(e, 6, -1),
                                 e.args[7]);
        pic->synced();
    }
    // Asked again because the slot may no longer be in use after the region has been built; s is
    // touched only if it is.
    if (h.windows.occupied(i)) ensure_background(s);
    return std::nullopt;
}

// The depth a bitmap file declares, read from its header.
int bmp_file_depth(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 24;
    const QByteArray head = f.read(30);
    if (head.size() < 30) return 24;
    // In a bitmap file the bit count is a 16-bit number, low byte first, at offset 28: 14 bytes of
    // file header and 14 into the info header. Bytes 24 and 0 give 24.
    const int bits = static_cast<unsigned char>(head[28]) | (static_cast<unsigned char>(head[29]) << 8);
    // 16 is treated as the 5-5-5 layout, which this code calls 15. Depths that pictures do not
    // support fall back to 24, as do unreadable or short files.
    return bits == 16 ? 15 : is_picture_depth(bits) ? bits : 24;
}

R image_load(Engine& e, QtHost& h, int i) {
    WindowSlot& s = h.windows[i];
    const QString path = draw::script_file(e.args[0]);
    if (!QFileInfo(path).isFile()) {
        e.report_script_error("Cannot find file ");
        return std::nullopt;
    }
    const std::string& name = e.args[0];
    const std::string ext = draw::extension_of(name);
    // Comes before the extension is checked, so a file of the wrong type still leaves the window
    // with a background to draw on.
    ensure_background(s);
    if (ext != ".bmp" && ext != ".jpg") {
        e.report_script_error("Image must be .bmp or .jpg file.");
        return std::nullopt;
    }
    QImage pic = read_picture_file(path, ext == ".bmp" ? "bmp" : "jpeg");
    if (pic.isNull()) {
        e.report_script_error("Image cannot be read : " + name);
        return std::nullopt;
    }
    Picture& bg = *s.background;
    bg.image = std::move(pic);
    bg.bits = 24;
    // Both formats start out as 24 bits; only a .bmp then takes on the depth found in its header.
    if (ext == ".bmp") bg.set_bits(bmp_file_depth(path));
    if (not_zero(e.args[2])) resize_outer(s.window, bg.width(), bg.height());
    if (not_zero(e.args[1])) s.window->repaint();
    return std::nullopt;
}

}  // namespace

void build_region_from_bitmap(Engine& e, QtHost& h, int i, QImage* picture, pixels::Rect r, int dx, int dy,
                              int key, const std::string& points) {
    outline::Outline out;
    // When the runs cannot be added, the window keeps the outline and size it had.
    if (picture && !outline::add_runs(*picture, r.x, r.y, r.w, r.h, dx, dy, key, out)) return;
    int width = r.w, height = r.h;
    if (!points.empty()) {
        const std::vector<QPoint> pts = draw::array_points(e, points);
        // The points can stretch the area beyond the picture. A polygon without a picture starts
        // from an empty rectangle, so (0,0), (120,0), (60,80) gives 120 by 80.
        for (const QPoint& p : pts) width = std::max(width, p.x()), height = std::max(height, p.y());
        outline::add_points(pts, out);
    }
    // Checked after the points have been read and before the window pointer is fetched, so a slot
    // that has been emptied is left alone.
    if (!h.windows.occupied(i)) return;
    HostWindow* w = h.windows[i].window;
    // An outline without polygons does not resize the window.
    if (!out.polygons.empty()) {
        const QSize outer = w->frameGeometry().size();
        if ((outer.width() < dx + width || outer.height() < dy + height) && outer != QSize(width, height))
            resize_outer(w, width, height);
    }
    w->set_outline(outline::to_region(out));
    w->update();
}

std::optional<ResultText> appearance_member(Engine& e, QtHost& h, int i) {
    const std::string& m = e.header[2];
    const std::string& q = e.header[3];
    if (m == "borderstyle") return border_style(e, h, i);
    if (m == "bordericon") return border_icons(e, h, i);
    if (m == "transparency") return transparency(e, h, i);
    if (m == "shape") {
        if (q == "elliptic" || q == "rect") return shape_ellipse_or_rect(e, h.windows[i].window, h.windows[i], q == "elliptic");
        if (q == "polygon") {
            build_region_from_bitmap(e, h, i, nullptr, {}, 0, 0, -1, e.args[0]);
            if (h.windows.occupied(i)) ensure_background(h.windows[i]);
            // A value holding an empty result: the member was handled and has nothing to return. A
            // bare std::nullopt here would tell the caller that the member is unknown.
            return R();
        }
        if (q == "load") return shape_load(e, h, i);
        if (q == "from") return shape_from(e, h, i);
        return e.call_user_command();
    }
    if (m == "image") {
        if (q == "load") return image_load(e, h, i);
        return e.call_user_command();
    }
    return std::nullopt;
}

}  // namespace vyr::gui
