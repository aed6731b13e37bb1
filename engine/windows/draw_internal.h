#pragma once
// Shared by the files of the "draw" family.
#include <QPoint>
#include <QString>
#include <string>
#include <vector>

#include "script/engine.h"
#include "script/expr.h"
#include "windows/picture.h"

namespace vyr::gui {

class QtHost;

namespace draw {

using R = ResultText;

// The statement's target: the picture and, for window backgrounds, the window's index.
struct Target {
    Picture* picture = nullptr;
    int window = -1;  // -1 for memory images
};

// The picture a target or source word names; memory images that were never made are made.
Target find_image(QtHost& h, const std::string& word);

inline int arg_int(const Engine& e, int k, int def) { return eval_int(e.args[static_cast<std::size_t>(k)], def); }
inline bool given(const Engine& e, int k) { return !e.args[static_cast<std::size_t>(k)].empty(); }
QString script_file(const std::string& path);
// The name's extension from its last dot, lower-cased (".bmp"); empty without a dot.
std::string extension_of(const std::string& name);

// Reports a size beyond what a picture may hold; false means nothing was changed.
bool grown(Engine& e, Picture& p, long long w, long long h);
inline constexpr std::string_view kTooLarge = "The picture would be too large.";

R shape_member(Engine& e, QtHost& h, Picture& p, bool ellipse);
R line_member(Engine& e, Picture& p);
R polygon_member(Engine& e, Picture& p);
R text_member(Engine& e, Picture& p);
R load_member(Engine& e, Picture& p);
R save_member(Engine& e, Picture& p);
R copy_member(Engine& e, QtHost& h, Picture& target);  // copyfrom, brushfrom, rotate, isegual

// The points of an array variable, its elements taken in pairs (an unpaired last element is
// left out), scaled by percent and moved.
std::vector<QPoint> array_points(Engine& e, const std::string& name, int scale = 100, int ox = 0, int oy = 0);

// Paints the rectangle or ellipse (x, y, w, h) as the opaque shape of the family: pen width 0
// fills it, any other width draws an outline of that width inside it.
void paint_shape(QImage& im, bool ellipse, int x, int y, int w, int h, quint32 colour, int pen_width,
                 bool rounded, int corner_w, int corner_h);

}  // namespace draw
}  // namespace vyr::gui
