/*
 * Builds a whole bitmap file in memory and then writes it in one go. The picture is first
 * converted to a Qt format that is easy to pack at the wanted depth. Offset and total size are
 * worked out next, because the headers at the front carry them; after the headers come the colour
 * masks or the palette, if the depth has one, and then the rows.
 */
#include "windows/bmp_writer.h"

#include "windows/picture.h"

#include <QFile>
#include <QList>
#include <QSaveFile>
#include <vector>

namespace vyr::gui {

namespace {

// Bitmap numbers are stored low byte first; taking them apart with shifts gives that order on any
// processor.
void put16(std::vector<char>& out, quint32 v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}
void put32(std::vector<char>& out, quint32 v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

}  // namespace

bool write_bmp(const QString& path, const QImage& picture, int bits) {
    QImage src;
    switch (bits) {
    case 1: src = picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither); break;
    // Qt has no format with 4 bits per pixel, so each index gets a byte of its own here and pairs
    // are packed further down.
    case 4: src = picture.convertToFormat(QImage::Format_Indexed8, four_bit_palette(), Qt::ThresholdDither); break;
    case 8: src = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither); break;
    default: src = picture.convertToFormat(QImage::Format_RGB32); break;
    }
    // A failed conversion ends here, while a picture that was null to begin with goes on and gives
    // a file without rows.
    if (src.isNull() && !picture.isNull()) return false;
    const int w = src.width(), h = src.height();
    // Rows end on a multiple of four bytes. Five pixels at 24 bits are 120 bits: (120 + 31) / 32
    // is 4, so the row takes 16 bytes, 15 of pixels and one of padding.
    const qint64 row = ((qint64(w) * bits + 31) / 32) * 4;
    const QList<QRgb> palette = bits <= 8 ? src.colorTable() : QList<QRgb>();
    const int colours = bits <= 8 ? (1 << bits) : 0;
    const quint32 masks = bits == 16 ? 12 : 0;
    // Where the pixels start: 14 + 40 + 1024 = 1078 at 8 bits, and 14 + 40 + 12 = 66 at 16 bits.
    const quint32 offset = 14 + 40 + masks + quint32(colours) * 4;
    const qint64 size = offset + row * h;
    // Refused before the buffer is reserved, and before the size is narrowed to the 32-bit header
    // field.
    if (size > 0x7fffffff) return false;

    std::vector<char> out;
    out.reserve(static_cast<std::size_t>(size));
    out.push_back('B');
    out.push_back('M');
    put32(out, static_cast<quint32>(size));
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, static_cast<quint32>(w));
    put32(out, static_cast<quint32>(h));  // bottom-up rows
    put16(out, 1);
    put16(out, static_cast<quint32>(bits == 15 ? 16 : bits));
    put32(out, bits == 16 ? 3 : 0);  // 5-6-5 needs its masks; 5-5-5 is the plain 16-bit layout
    put32(out, static_cast<quint32>(row * h));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, static_cast<quint32>(colours));
    put32(out, 0);
    if (bits == 16) {
        put32(out, 0xf800);
        put32(out, 0x07e0);
        put32(out, 0x001f);
    }
    for (int k = 0; k < colours; ++k) {
        // The palette is always written in full, with black for missing entries, since the pixel
        // offset counts on its full length.
        const QRgb c = k < palette.size() ? palette[k] : 0;
        out.push_back(static_cast<char>(qBlue(c)));
        out.push_back(static_cast<char>(qGreen(c)));
        out.push_back(static_cast<char>(qRed(c)));
        out.push_back(0);
    }
    for (int y = h - 1; y >= 0; --y) {
        const uchar* s = src.constScanLine(y);
        const std::size_t start = out.size();
        if (bits == 1) {
            out.insert(out.end(), s, s + (w + 7) / 8);  // Qt's mono rows are most significant bit first too
        } else if (bits == 4) {
            for (int x = 0; x < w; x += 2) {
                // The left pixel goes into the high half of the byte; an odd width leaves the last
                // low half at 0.
                const int hi = s[x] & 0x0f, lo = x + 1 < w ? (s[x + 1] & 0x0f) : 0;
                out.push_back(static_cast<char>((hi << 4) | lo));
            }
        } else if (bits == 8) {
            out.insert(out.end(), s, s + w);
        } else {
            const auto* px = reinterpret_cast<const QRgb*>(s);
            for (int x = 0; x < w; ++x) {
                const QRgb c = px[x];
                const quint32 r = qRed(c), g = qGreen(c), b = qBlue(c);
                if (bits == 15) put16(out, ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                else if (bits == 16) put16(out, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
                else {
                    out.push_back(static_cast<char>(b));
                    out.push_back(static_cast<char>(g));
                    out.push_back(static_cast<char>(r));
                    if (bits == 32) out.push_back(0);
                }
            }
        }
        out.resize(start + static_cast<std::size_t>(row), '\0');
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(out.data(), static_cast<qint64>(out.size())) != static_cast<qint64>(out.size())) return false;
    return f.commit();
}

}  // namespace vyr::gui
