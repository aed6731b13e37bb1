/*
 * Keeps a script's picture as 24-bit or 32-bit pixels while it is resized, reduced in colours and
 * painted on, and loads pictures and icons from files. A lower depth is only a number in bits plus
 * colours already reduced to match, so painting needs no palette. Sizes are checked against
 * pixels::fits, both when resizing and when reading files.
 */
#include "windows/picture.h"

#include <QColor>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace vyr::gui {

namespace {

QImage::Format storage_format(const QImage& im) {
    return im.format() == QImage::Format_RGB32 ? QImage::Format_RGB32 : QImage::Format_BGR888;
}

}  // namespace

const QList<QRgb>& four_bit_palette() {
    // The classic sixteen display colours.
    static const QList<QRgb> k = {0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080,
                                  0xff008080, 0xff808080, 0xffc0c0c0, 0xffff0000, 0xff00ff00, 0xffffff00,
                                  0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};
    return k;
}

bool is_picture_depth(int b) { return b == 1 || b == 4 || b == 8 || b == 15 || b == 16 || b == 24 || b == 32; }

Picture::Picture() : image(1, 1, QImage::Format_BGR888) {
    image.fill(Qt::black);
    canvas.font.setPixelSize(13);
}

// A width or height of 0 is allowed and leaves a null image. On failure the old image stays,
// because the new one replaces it only at the end.
bool Picture::resize(int w, int h) {
    if (!pixels::fits(w, h)) return false;
    if (w == width() && h == height()) return true;
    const QImage::Format f = image.isNull() ? QImage::Format_BGR888 : storage_format(image);
    QImage out;
    if (w > 0 && h > 0) {
        out = QImage(w, h, f);
        if (out.isNull()) return false;
        out.fill(Qt::black);
        if (!image.isNull()) {
            const QImage src = image.convertToFormat(f);
            const int rows = std::min(h, src.height());
            const qsizetype bytes = std::min(out.bytesPerLine(), src.bytesPerLine());
            const int px = f == QImage::Format_RGB32 ? 4 : 3;
            // Only real pixels are copied, not the padding at the end of a row. A 24-bit row of 5
            // pixels has 15 bytes padded to 16; the last would otherwise tint the sixth pixel.
            const qsizetype used = std::min<qsizetype>(bytes, qsizetype(std::min(w, src.width())) * px);
            for (int y = 0; y < rows; ++y) std::copy_n(src.constScanLine(y), used, out.scanLine(y));
        }
    }
    image = std::move(out);
    return true;
}

bool Picture::set_bits(int b) {
    if (!is_picture_depth(b)) return false;
    if (image.isNull()) {
        bits = b;
        return true;
    }
    QImage reduced;
    switch (b) {
    case 32: pixels::to_32(image); break;
    case 24: pixels::to_24(image); break;
    case 16: reduced = image.convertToFormat(QImage::Format_RGB16); break;
    case 15: reduced = image.convertToFormat(QImage::Format_RGB555); break;
    case 8: reduced = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither); break;
    // Qt has no 4-bit format, so 8-bit indexes with a table of sixteen colours stand in for it.
    case 4: reduced = image.convertToFormat(QImage::Format_Indexed8, four_bit_palette(), Qt::ThresholdDither); break;
    default: reduced = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither); break;
    }
    // Going through the low depth and back drops the colours it cannot hold; a later change to a
    // higher depth does not bring them back. Depths 24 and 32 leave reduced null and skip this.
    if (!reduced.isNull()) image = reduced.convertToFormat(QImage::Format_BGR888);
    bits = b;
    return true;
}

void paint_on(QImage& image, QRect area, const std::function<void(QPainter&)>& draw) {
    if (image.isNull()) return;
    if (image.format() != QImage::Format_BGR888) {
        QPainter p(&image);
        draw(p);
        return;
    }
    area &= image.rect();
    if (area.isEmpty()) return;
    QImage sheet = image.copy(area).convertToFormat(QImage::Format_RGB32);
    {
        // The inner block ends the painter before the sheet is converted and replaced.
        QPainter p(&sheet);
        // draw keeps using whole-picture coordinates: with area at (40, 10), its point (45, 12)
        // lands on (5, 2) of the sheet.
        p.translate(-area.topLeft());
        draw(p);
    }
    sheet = sheet.convertToFormat(QImage::Format_BGR888);
    const qsizetype bytes = qsizetype(area.width()) * 3;
    for (int y = 0; y < area.height(); ++y)
        std::copy_n(sheet.constScanLine(y), bytes, image.scanLine(area.top() + y) + qsizetype(area.left()) * 3);
}

// Red is the low byte, unlike in a QRgb: 0x000080FF gives red 255, green 128, blue 0.
QColor to_qcolor(quint32 c) { return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff)); }

quint32 from_qcolor(const QColor& c) {
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

QImage read_picture_file(const QString& path, const char* format) {
    QImageReader reader(path, format);
    reader.setAutoTransform(false);
    // A damaged or hostile header must not make us allocate without bound.
    const QSize size = reader.size();
    if (size.isValid() && !pixels::fits(size.width(), size.height())) return {};
    QImage im = reader.read();
    // Some formats cannot tell their size before decoding, so the decoded image is checked as
    // well.
    if (im.isNull() || !pixels::fits(im.width(), im.height())) return {};
    return im.convertToFormat(QImage::Format_BGR888);
}

QImage read_icon_file(const QString& path, int width) {
    QImageReader reader(path, "ico");
    QImage best;
    do {
        // Each stored image is checked before it is decoded, like any other picture.
        const QSize size = reader.size();
        if (size.isValid() && !pixels::fits(size.width(), size.height())) break;
        QImage im = reader.read();
        if (im.isNull() || !pixels::fits(im.width(), im.height())) break;
        // On a tie the earlier image stays: for width 32, a 16 stored before a 48 is kept.
        if (best.isNull() || std::abs(im.width() - width) < std::abs(best.width() - width)) best = im;
    } while (reader.jumpToNextImage());
    return best;
}

}  // namespace vyr::gui
