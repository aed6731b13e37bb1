#pragma once
// A picture scripts draw on: a window's background or a memory image. The pixels live in a
// 24-bit (blue, green, red bytes) or 32-bit image; lower depths are kept as a declared depth
// whose colours have been reduced accordingly, so painting always has a full-colour canvas.
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPainter>
#include <QRect>
#include <QString>
#include <functional>

#include "windows/pixels.h"

namespace vyr::gui {

// What a canvas keeps between statements.
struct Canvas {
    quint32 pen_colour = 0;  // 0x00BBGGRR
    int pen_width = 1;
    quint32 brush_colour = 0x00FFFFFF;
    bool brush_clear = false;
    QFont font;
    quint32 font_colour = 0;
    pixels::RasterOp copy_mode = pixels::RasterOp::SrcCopy;
    QPoint pen_pos;
    int charset = 1;  // kept for scripts; fonts here are Unicode
};

struct Picture {
    QImage image;
    int bits = 24;  // the depth scripts asked for: 1, 4, 8, 15, 16, 24 or 32
    Canvas canvas;

    Picture();
    int width() const { return image.width(); }
    int height() const { return image.height(); }
    // Grows to at least w x h, never shrinks; false when the size is beyond the bound.
    bool grow(int w, int h) { return pixels::grow(image, w, h); }
    // Exactly w x h, pixels kept where they overlap; false when beyond the bound.
    bool resize(int w, int h);
    // Changes the declared depth; colours are reduced to what that depth can hold.
    bool set_bits(int bits);
    // The picture at 24 bits per pixel, as pixel operations and loads leave it.
    void make_24() { pixels::to_24(image), bits = 24; }
    // Pixel operations leave full-colour pixels behind: the depth follows the storage.
    void synced() { bits = image.format() == QImage::Format_RGB32 ? 32 : 24; }
};

// Paints on part of a picture. Qt paints 24-bit pixels slowly, so such a picture is
// painted through a 32-bit copy of `area` (the part the drawing can touch).
void paint_on(QImage& image, QRect area, const std::function<void(QPainter&)>& draw);

// 1, 4, 8, 15, 16, 24 or 32.
bool is_picture_depth(int bits);
// The sixteen colours a 4-bit picture can hold.
const QList<QRgb>& four_bit_palette();

// 0x00BBGGRR <-> QColor.
QColor to_qcolor(quint32 colour);
quint32 from_qcolor(const QColor& c);

// Reads a .bmp, .jpg or .ico file into a 24-bit image; null on failure.
QImage read_picture_file(const QString& path, const char* format = nullptr);
// The image of an icon file whose width is closest to `width`, as stored (not scaled); null
// when none can be read or the closest is beyond the picture bounds.
QImage read_icon_file(const QString& path, int width);

}  // namespace vyr::gui
