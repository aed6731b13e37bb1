#pragma once
// Window outlines built from pictures and point lists: every run of non-key pixels in a
// row is one rectangle, a point list is one polygon, and all of them together make one
// region under the winding rule.
#include <QImage>
#include <QPoint>
#include <QPolygon>
#include <QRegion>
#include <vector>

namespace vyr::gui::outline {

// One outline holds at most this much. Runs and point lists that would go past either
// limit are left out (the outline keeps what came before them) and `truncated` is set.
inline constexpr int kMaxPolygons = 5000, kMaxPoints = 20000;

struct Outline {
    std::vector<QPolygon> polygons;
    int points = 0;
    bool truncated = false;
    // A see-through colour is cut out pixel for pixel, without the capacity of a shape.
    int max_polygons = kMaxPolygons, max_points = kMaxPoints;
};

// Adds the runs of pixels that differ from the key colour, row by row over (x, y, w, h) of
// the picture, moved by (dx - x, dy - y). The picture is converted to 24 bits and grown to
// (x + w, y + h). Key -1: the colour of the pixel at (x, y). False, with the outline left
// as it was, when the picture ends up 0 wide or 0 high or could not be grown.
bool add_runs(QImage& pic, int x, int y, int w, int h, int dx, int dy, int key, Outline& out);

// Adds the points as one more polygon; an empty list adds nothing.
void add_points(const std::vector<QPoint>& pts, Outline& out);

// All polygons as one region, winding rule: a point is inside when the polygons around it
// do not cancel out.
QRegion to_region(const Outline& out);

}  // namespace vyr::gui::outline
