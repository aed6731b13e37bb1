#include "windows/outline.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "windows/pixels.h"

namespace vyr::gui::outline {
namespace {

// Coordinates are kept within this so that widths and heights stay in an int.
constexpr qint64 kFar = qint64(1) << 30;
int near(qint64 v) { return int(std::clamp(v, -kFar, kFar)); }

// An axis-parallel rectangle given by its four corners, with the way round it was given.
struct Box {
    QRect rect;
    int turn = 0;  // +1 or -1; 0 when it encloses nothing
};

std::optional<Box> as_box(const QPolygon& p) {
    if (p.size() != 4) return std::nullopt;
    bool across_first = true, down_first = true;
    qint64 twice_area = 0;
    for (int i = 0; i < 4; ++i) {
        const QPoint a = p[i], b = p[(i + 1) % 4];
        const bool across = a.y() == b.y(), down = a.x() == b.x();
        across_first = across_first && (i % 2 == 0 ? across : down);
        down_first = down_first && (i % 2 == 0 ? down : across);
        twice_area += qint64(a.x()) * b.y() - qint64(b.x()) * a.y();
    }
    if (!across_first && !down_first) return std::nullopt;
    qint64 x0 = p[0].x(), x1 = x0, y0 = p[0].y(), y1 = y0;
    for (const QPoint& q : p) {
        x0 = std::min<qint64>(x0, q.x());
        x1 = std::max<qint64>(x1, q.x());
        y0 = std::min<qint64>(y0, q.y());
        y1 = std::max<qint64>(y1, q.y());
    }
    Box box;
    box.turn = twice_area > 0 ? 1 : twice_area < 0 ? -1 : 0;
    box.rect = QRect(near(x0), near(y0), near(x1) - near(x0), near(y1) - near(y0));
    return box;
}

// The union of rectangles, handed to QRegion already in its own form (y-x banded, spans of
// a band merged, equal neighbouring bands joined) so that it need not sort or merge.
QRegion band_region(std::vector<QRect>& rects) {
    if (rects.empty()) return {};
    std::sort(rects.begin(), rects.end(),
              [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    std::vector<int> edges;
    edges.reserve(rects.size() * 2);
    for (const QRect& r : rects) {
        edges.push_back(r.top());
        edges.push_back(r.top() + r.height());
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    struct Band {
        int top, bottom;
        std::size_t first, count;  // in `spans`
    };
    std::vector<Band> bands;
    std::vector<std::pair<int, int>> spans, row;
    std::vector<QRect> active;
    std::size_t next = 0;
    for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
        const int top = edges[k], bottom = edges[k + 1];
        while (next < rects.size() && rects[next].top() <= top) active.push_back(rects[next++]);
        std::erase_if(active, [top](const QRect& r) { return r.top() + r.height() <= top; });
        row.clear();
        for (const QRect& r : active) row.emplace_back(r.left(), r.left() + r.width());
        std::sort(row.begin(), row.end());
        std::size_t kept = 0;  // overlapping and touching spans become one
        for (const auto& s : row) {
            if (kept && s.first <= row[kept - 1].second)
                row[kept - 1].second = std::max(row[kept - 1].second, s.second);
            else
                row[kept++] = s;
        }
        row.resize(kept);
        if (row.empty()) continue;
        const bool same_as_above =
            !bands.empty() && bands.back().bottom == top && bands.back().count == row.size() &&
            std::equal(row.begin(), row.end(), spans.begin() + std::ptrdiff_t(bands.back().first));
        if (same_as_above) {
            bands.back().bottom = bottom;
            continue;
        }
        bands.push_back({top, bottom, spans.size(), row.size()});
        spans.insert(spans.end(), row.begin(), row.end());
    }
    std::vector<QRect> out;
    out.reserve(spans.size());
    for (const Band& b : bands)
        for (std::size_t i = b.first; i < b.first + b.count; ++i) {
            const auto [left, right] = spans[i];
            out.emplace_back(left, b.top, right - left, b.bottom - b.top);
        }
    QRegion region;
    region.setRects(out.data(), int(out.size()));
    return region;
}

// The exact winding region of all polygons: they are strung into one polygon, each
// reached from the first polygon's start and left back along the same line, so the
// connecting lines add nothing to any winding number.
QRegion winding_region(const Outline& o) {
    QPolygon all;
    std::optional<QPoint> anchor;
    for (const QPolygon& p : o.polygons) {
        if (p.size() < 3) continue;
        if (!anchor) anchor = p.first();
        all += p;
        all << p.first() << *anchor;
    }
    return QRegion(all, Qt::WindingFill);
}

}  // namespace

bool add_runs(QImage& pic, int x, int y, int w, int h, int dx, int dy, int key, Outline& out) {
    const qint64 right = qint64(x) + w, bottom = qint64(y) + h;
    const qint64 pw = std::max<qint64>(pic.width(), right);
    const qint64 ph = std::max<qint64>(pic.height(), bottom);
    if ((pw > pic.width() || ph > pic.height()) && !pixels::fits(pw, ph)) return false;
    if (!pixels::to_24(pic) || !pixels::grow(pic, int(pw), int(ph))) return false;
    if (pic.width() == 0 || pic.height() == 0) return false;

    // Pixels and key as blue | green << 8 | red << 16, the order of the bytes in a row.
    const auto packed = [](const uchar* p) { return quint32(p[0] | p[1] << 8 | p[2] << 16); };
    const quint32 keyv =
        key == -1 ? packed(pic.constScanLine(std::clamp(y, 0, pic.height() - 1)) +
                           std::clamp(x, 0, pic.width() - 1) * 3)
                  : quint32((key >> 16 & 0xff) | (key >> 8 & 0xff) << 8 | (key & 0xff) << 16);
    const qint64 ox = qint64(dx) - x, oy = qint64(dy) - y;
    // Columns left of the picture have no pixels.
    const int c0 = std::max(x, 0), c1 = int(std::clamp<qint64>(right, 0, pic.width()));
    for (qint64 r = std::max(y, 0); r < bottom; ++r) {
        const uchar* row = pic.constScanLine(int(r));
        int c = c0;
        while (c < c1) {
            while (c < c1 && packed(row + c * 3) == keyv) ++c;
            if (c >= c1) break;
            const int start = c;
            while (c < c1 && packed(row + c * 3) != keyv) ++c;
            if (out.polygons.size() + 1 > std::size_t(out.max_polygons) ||
                qint64(out.points) + 4 > qint64(out.max_points)) {
                out.truncated = true;
                return true;
            }
            const int left = int(start + ox), rgt = int(c + ox);
            const int top = int(r + oy), low = int(r + 1 + oy);
            QPolygon run;
            run.reserve(4);
            run << QPoint(left, top) << QPoint(rgt, top) << QPoint(rgt, low) << QPoint(left, low);
            out.polygons.push_back(std::move(run));
            out.points += 4;
        }
    }
    return true;
}

void add_points(const std::vector<QPoint>& pts, Outline& out) {
    if (pts.empty()) return;
    if (out.polygons.size() + 1 > std::size_t(out.max_polygons) ||
        qint64(out.points) + qint64(pts.size()) > qint64(out.max_points)) {
        out.truncated = true;
        return;
    }
    out.polygons.emplace_back(QList<QPoint>(pts.begin(), pts.end()));
    out.points += int(pts.size());
}

QRegion to_region(const Outline& out) {
    std::vector<QRect> rects;
    rects.reserve(out.polygons.size());
    bool one_way = false, other_way = false;
    for (const QPolygon& p : out.polygons) {
        if (p.size() < 3) continue;  // encloses nothing
        const auto box = as_box(p);
        if (!box) return winding_region(out);
        if (box->turn == 0) continue;
        (box->turn > 0 ? one_way : other_way) = true;
    }
    // Rectangles all going the same way only add up: their union. Opposite ones can cancel.
    if (one_way && other_way) return winding_region(out);
    for (const QPolygon& p : out.polygons)
        if (p.size() >= 3)
            if (const auto box = as_box(p); box && box->turn != 0) rects.push_back(box->rect);
    return band_region(rects);
}

}  // namespace vyr::gui::outline
