#pragma once
// The pixel engine behind the draw family's picture copies: blended, keyed, stretched and
// deformed copies, mask painting, translucent rectangles, comparison and quarter turns.
// Pictures are QImages: 24 bits = Format_BGR888 (bytes blue, green, red), 32 bits =
// Format_RGB32. Colours are 0x00BBGGRR. Every routine reads and writes only inside the
// pictures' rows. A request that would need a picture beyond `fits`, or whose rectangle is
// empty or wider or higher than kMaxSide, does nothing: both pictures stay as they were.
#include <QImage>
#include <QtGlobal>
#include <optional>
#include <string_view>

namespace vyr::gui::pixels {

// The stored values of draw:mx:effects and draw:mx:deform.
struct EffectSettings {
    int mode = 0, column_step = 1, row_step = 1, blue = 100, green = 100, red = 100, blue_shift = 0,
        green_shift = 0, red_shift = 0, cycle = 2, deform_tl = 0, deform_tr = 0, deform_bl = 0,
        deform_br = 0;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

inline constexpr int kMaxSide = 32767;  // picture sides: 16-bit row and column counters
inline constexpr qint64 kMaxArea = qint64(1) << 26;  // pixels in one picture

bool fits(qint64 w, qint64 h);

// In-place conversions; a null picture stays null. False only when memory runs out (the
// picture is then unchanged).
bool to_24(QImage& pic);
bool to_32(QImage& pic);

// Enlarges to at least w x h (never shrinks), keeping format and pixels; the new area is
// black. A null picture becomes a black 24-bit one. False (picture unchanged) when the
// result would not fit or memory runs out.
bool grow(QImage& pic, int w, int h);

enum class RasterOp {
    DstInvert, MergeCopy, MergePaint, NotSrcCopy, NotSrcErase, PatCopy, PatInvert, SrcAnd,
    SrcCopy, SrcErase, SrcInvert
};
std::optional<RasterOp> raster_op_named(std::string_view name);

// Same-size copy of s to (dx, dy) through `op`; the pattern is the solid brush colour.
// Clipped to both pictures. A target that is neither 24 nor 32 bits becomes 24 bits.
void raster_copy(const QImage& src, Rect s, QImage& dst, int dx, int dy, RasterOp op,
                 quint32 brush);

// The copies below take source and target by reference because they convert and grow
// both. Source and target may be the same picture: pixels are then read as they are at
// that moment, so a copy onto itself sees what it has already written.
void effect_copy(QImage& src, QImage& dst, Rect s, Rect d, bool keyed, int key,
                 const EffectSettings& fx);
void scaled_copy(QImage& src, QImage& dst, Rect s, Rect d, const EffectSettings& fx);
void mask_paint(QImage& mask, QImage& dst, int mx, int my, int w, int h, int dx, int dy, int colour,
                int opacity, char channel);
void blend_rect(QImage& pic, Rect r, int colour, int opacity);
// The target colour of the first differing pixel, or -1; diff_x/diff_y relative to the rectangle.
int compare_images(QImage& target, QImage& src, int sx, int sy, int w, int h, int tx, int ty,
                   int ignored, int& diff_x, int& diff_y);
// Quarter turn of src into dst (grown to at least src's height x width, both 32 bits).
// Turning a picture into itself turns the picture as it was before the call.
bool rotate(QImage& src, QImage& dst, bool clockwise);

// Source-column shift of the four-corner deformation at destination column u, row r of a
// dw x dh destination, u and r taken within 0..dw and 0..dh; 0 when dw or dh is outside
// 1..kMaxSide.
int deform_shift(const EffectSettings& fx, int u, int r, int dw, int dh);

}  // namespace vyr::gui::pixels
