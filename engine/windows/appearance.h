#pragma once
// The members of the "window" family that shape and colour a window.
#include <QImage>
#include <optional>
#include <string>

#include "script/engine.h"
#include "windows/pixels.h"

namespace vyr::gui {

class QtHost;

// The statement's value when the member is one of them, nothing when it is not.
std::optional<ResultText> appearance_member(Engine& e, QtHost& h, int index);

// Gives window `index` the outline of the runs of non-key pixels in rectangle r of the
// picture (when there is one), moved by (dx - r.x, dy - r.y), plus the polygon of the point
// list named by `points` (when not empty).
void build_region_from_bitmap(Engine& e, QtHost& h, int index, QImage* picture, pixels::Rect r, int dx, int dy,
                              int key, const std::string& points);

}  // namespace vyr::gui
