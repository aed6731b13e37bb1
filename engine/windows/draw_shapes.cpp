// Lines, rectangles, ellipses and polygons, opaque or translucent.
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include "host/qt_host.h"
#include "windows/draw_internal.h"

namespace vyr::gui::draw {

namespace {

// Builds the pen for lines and outlined polygons; paint_shape makes its own, because its joins
// depend on the shape.
QPen pen_of(quint32 colour, int width) {
    QPen pen(to_qcolor(colour));
    // One pixel wide is the cosmetic pen: plain pixel lines, without stroking a path.
    pen.setWidth(width <= 1 ? 0 : width);
    // Round caps and joins reach no further than half the pen width from the points, so the margin
    // that reach() adds is enough. A mitred join could stick out beyond it at sharp corners.
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The box (x0, y0)-(x1, y1) widened by a margin, kept where int coordinates can hold it.
constexpr qint64 kFar = qint64(1) << 30;
// A pen wider than any picture paints no more than this one.
constexpr int kWidestPen = 2 * pixels::kMaxSide + 2;

// Works in 64 bits so that edges such as x + w cannot overflow, then cuts each side to plus or
// minus 2^30, which leaves room for int arithmetic on the rectangle.
QRect safe_area(qint64 x0, qint64 y0, qint64 x1, qint64 y1, qint64 margin) {
    margin = std::clamp<qint64>(margin, 0, kFar);
    auto cut = [](qint64 v) { return int(std::clamp(v, -kFar, kFar)); };
    // The corners are sorted first, so a box with a negative width or height still gives a proper
    // area.
    return QRect(QPoint(cut(std::min(x0, x1) - margin), cut(std::min(y0, y1) - margin)),
                 QPoint(cut(std::max(x0, x1) + margin), cut(std::max(y0, y1) + margin)));
}

}  // namespace

std::vector<QPoint> array_points(Engine& e, const std::string& name, int scale, int ox, int oy) {
    const Variable& v = e.vars.at(e.vars.find_or_create(name));
    std::vector<QPoint> pts;
    // highest is the last index in use. With highest 4 the loop makes points from elements 0, 1
    // and 2, 3, then stops, because element 5 would be needed to pair with 4.
    for (std::int64_t k = 0; k + 1 <= v.highest; k += 2) {
        const auto& x = v.elements[static_cast<std::size_t>(k)];
        const auto& y = v.elements[static_cast<std::size_t>(k + 1)];
        // Multiplied as long long before dividing, and the division drops the fraction: scale 50,
        // element 7 and offset 10 give 350 / 100 = 3, then 13. The offset itself is not scaled.
        pts.emplace_back(static_cast<int>(static_cast<long long>(scale) * eval_int(x, 0) / 100 + ox),
                         static_cast<int>(static_cast<long long>(scale) * eval_int(y, 0) / 100 + oy));
    }
    return pts;
}

void paint_shape(QImage& im, bool ellipse, int x, int y, int w, int h, quint32 colour, int pen_width,
                 bool rounded, int corner_w, int corner_h) {
    // The area is a bound for paint_on, not the shape itself; one extra pixel beyond the pen width
    // leaves room for rounding at the edges.
    paint_on(im, safe_area(x, y, x + qint64(w), y + qint64(h), qint64(pen_width) + 1), [&](QPainter& p) {
        if (pen_width == 0) {
            // Without this the painter's default pen would add a border around the filled shape.
            p.setPen(Qt::NoPen);
            p.setBrush(to_qcolor(colour));
            const QRectF r(x, y, w, h);
            if (ellipse) p.drawEllipse(r);
            else if (rounded) p.drawRoundedRect(r, corner_w / 2.0, corner_h / 2.0);
            else p.fillRect(QRect(x, y, w, h), to_qcolor(colour));
            return;
        }
        // The pen runs inside the shape: its outer edge lies on the shape's border.
        QPen pen(to_qcolor(colour));
        pen.setWidth(pen_width);
        pen.setJoinStyle(ellipse || rounded ? Qt::RoundJoin : Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const double half = pen_width / 2.0;
        // Half the pen falls on each side of the path, so the path moves in by half and shrinks by
        // a full width. With x 10, w 50 and pen 4 it runs from 12 to 58, and the stroke covers 10
        // to 60.
        const QRectF r(x + half, y + half, w - pen_width, h - pen_width);
        if (ellipse) p.drawEllipse(r);
        else if (rounded && (corner_w > 0 || corner_h > 0)) p.drawRoundedRect(r, corner_w / 2.0, corner_h / 2.0);
        else p.drawRect(r);
    });
}

// Where a pen of that width can paint along the points.
QRect reach(const std::vector<QPoint>& pts, int pen_width) {
    // The list must not be empty, because front() is read first. polygon_member returns early on
    // an empty list, and line_member passes two points.
    qint64 x0 = pts.front().x(), x1 = x0, y0 = pts.front().y(), y1 = y0;
    for (const QPoint& p : pts) {
        x0 = std::min<qint64>(x0, p.x()), x1 = std::max<qint64>(x1, p.x());
        y0 = std::min<qint64>(y0, p.y()), y1 = std::max<qint64>(y1, p.y());
    }
    return safe_area(x0, y0, x1 + 1, y1 + 1, std::max<qint64>(pen_width, 1) + 1);
}

// Draws by one of three routes: directly when opacity is 100, by blend_rect for a plain filled
// rectangle, and through a temporary sheet for every other translucent shape.
R shape_member(Engine& e, QtHost& h, Picture& pic, bool ellipse) {
    const int x = arg_int(e, 0, 0), y = arg_int(e, 1, 0);
    const int w = arg_int(e, 2, 50), ht = arg_int(e, 3, 50);
    const auto colour = static_cast<quint32>(arg_int(e, 4, 0));
    const int pen_width = std::clamp(arg_int(e, 5, 0), 0, kWidestPen);
    const int opacity = arg_int(e, 6, 100);
    const bool corners = !ellipse && given(e, 7);
    const int cw = corners ? arg_int(e, 7, 0) : 0, ch = corners ? arg_int(e, 8, 0) : 0;
    // Growing comes before any change to the canvas, so a refused size leaves the pen and brush
    // settings as they were.
    if (!grown(e, pic, static_cast<long long>(x) + w, static_cast<long long>(y) + ht)) return std::nullopt;
    // The canvas remembers the colour and width of this shape, and an outline marks the brush as
    // clear.
    pic.canvas.pen_colour = pic.canvas.brush_colour = colour;
    pic.canvas.pen_width = pen_width;
    pic.canvas.brush_clear = pen_width != 0;
    if (opacity == 100) {
        paint_shape(pic.image, ellipse, x, y, w, ht, colour, pen_width, corners, cw, ch);
        return std::nullopt;
    }
    if (!ellipse && !corners && pen_width == 0) {
        // These pixels are written without a painter, so synced() is called afterwards here and
        // after effect_copy below; the opaque route goes through paint_on instead.
        pixels::blend_rect(pic.image, {x, y, w, ht}, static_cast<int>(colour), opacity);
        pic.synced();
        return std::nullopt;
    }
    // Translucent outlines and rounded shapes: drawn opaque on a keyed sheet, then blended.
    if (w <= 0 || ht <= 0 || !pixels::fits(w, ht)) return std::nullopt;
    // The key must differ from the shape's colour, or the shape would vanish with the background:
    // black shapes get 255, all others get 0.
    const quint32 key = colour == 0 ? 255u : 0u;
    QImage sheet(w, ht, QImage::Format_BGR888);
    if (sheet.isNull()) return std::nullopt;
    sheet.fill(to_qcolor(key));
    // The shape is drawn at the sheet's origin; effect_copy then moves it to (x, y).
    paint_shape(sheet, ellipse, 0, 0, w, ht, colour, pen_width, corners, cw, ch);
    // These settings are shared by every copy, so the opacity set here stays in force after this
    // call.
    auto& fx = h.draw.effects;
    fx.blue = fx.green = fx.red = opacity;
    pixels::effect_copy(sheet, pic.image, {0, 0, w, ht}, {x, y, w, ht}, true, static_cast<int>(key), fx);
    pic.synced();
    return std::nullopt;
}

R line_member(Engine& e, Picture& pic) {
    const int x2 = arg_int(e, 2, 0), y2 = arg_int(e, 3, 0);
    if (!grown(e, pic, x2, y2)) return std::nullopt;
    Canvas& c = pic.canvas;
    c.pen_width = std::clamp(arg_int(e, 4, 1), 0, kWidestPen);
    c.pen_colour = static_cast<quint32>(arg_int(e, 5, 0));
    // Argument 1 counts only when argument 0 is given. Without a start the line continues from
    // pen_pos, where the last one ended.
    if (given(e, 0)) c.pen_pos = QPoint(arg_int(e, 0, 0), arg_int(e, 1, 0));
    const QPoint from = c.pen_pos, to(x2, y2);
    paint_on(pic.image, reach({from, to}, c.pen_width), [&](QPainter& p) {
        p.setPen(pen_of(c.pen_colour, c.pen_width));
        p.drawLine(from, to);
    });
    // Moves the pen to the end point, so a line to (50, 50) followed by one to (90, 50) without a
    // start makes a connected path.
    c.pen_pos = QPoint(x2, y2);
    return std::nullopt;
}

R polygon_member(Engine& e, Picture& pic) {
    const int ox = arg_int(e, 0, 0), oy = arg_int(e, 1, 0);
    const auto colour = static_cast<quint32>(arg_int(e, 3, 0));
    const int pen_width = std::clamp(arg_int(e, 4, 0), 0, kWidestPen);
    const std::vector<QPoint> pts = array_points(e, e.args[2], arg_int(e, 5, 100), ox, oy);
    pic.canvas.pen_colour = colour;
    pic.canvas.pen_width = pen_width;
    // The canvas pen is already updated even when there is nothing to draw. The picture is not
    // grown for a polygon, so points outside it stay unpainted.
    if (pts.empty() || pic.image.isNull()) return std::nullopt;
    const QPolygon poly(QList<QPoint>(pts.begin(), pts.end()));
    if (pen_width <= 0) {
        pic.canvas.brush_colour = colour;
        pic.canvas.brush_clear = false;
    } else {
        pic.canvas.brush_clear = true;
    }
    paint_on(pic.image, reach(pts, pen_width), [&](QPainter& p) {
        if (pen_width <= 0) {
            p.setPen(QPen(to_qcolor(colour), 0));  // the one-pixel border a filled polygon keeps
            p.setBrush(to_qcolor(colour));
            p.drawPolygon(poly, Qt::OddEvenFill);
        } else {
            // A polyline is left open: the last point is not joined to the first unless the array
            // repeats that point at its end.
            p.setPen(pen_of(colour, pen_width));
            p.drawPolyline(poly);
        }
    });
    return std::nullopt;
}

}  // namespace vyr::gui::draw
