#include "system/cursor_file.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>
#include <cstdlib>
#include <vector>

namespace vyr::system {

namespace {

// Cursor and icon files are small; a larger file is not one of them.
constexpr qint64 kMaxIconFileBytes = qint64(16) << 20;
// The size a cursor is drawn at: of several stored sizes, the nearest is taken.
constexpr int kPreferredSide = 32;

struct Directory {
    int type = 0; // 1 icon, 2 cursor
    std::vector<QPoint> hot_spots;
};

// The header of an icon or cursor file: reserved 0, type, count, then 16 bytes per entry
// whose words 2 and 3 hold a cursor's hot spot.
std::optional<Directory> read_directory(const QByteArray& bytes) {
    if (bytes.size() < 6) return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const int type = qFromLittleEndian<quint16>(p + 2);
    const int count = qFromLittleEndian<quint16>(p + 4);
    if (qFromLittleEndian<quint16>(p) != 0 || (type != 1 && type != 2) || count == 0 ||
        bytes.size() < 6 + 16 * count)
        return std::nullopt;
    Directory d;
    d.type = type;
    for (int i = 0; i < count; ++i) {
        const uchar* entry = p + 6 + 16 * i;
        d.hot_spots.emplace_back(qFromLittleEndian<quint16>(entry + 4),
                                 qFromLittleEndian<quint16>(entry + 6));
    }
    return d;
}

} // namespace

std::optional<QCursor> read_cursor_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QImage image;
    QPoint hot(-1, -1); // the middle
    // Icon files have no signature: their header is read first. A larger file can only be
    // a picture, which the reader takes from the file as it is.
    const QByteArray head = file.size() <= kMaxIconFileBytes ? file.readAll() : QByteArray();
    if (const std::optional<Directory> dir = read_directory(head)) {
        QBuffer buffer;
        buffer.setData(head);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "ico");
        for (int i = 0; i < static_cast<int>(dir->hot_spots.size()); ++i) {
            const QImage im = reader.read();
            if (im.isNull()) break;
            if (image.isNull() ||
                std::abs(im.width() - kPreferredSide) < std::abs(image.width() - kPreferredSide)) {
                image = im;
                if (dir->type == 2) hot = dir->hot_spots[static_cast<std::size_t>(i)];
            }
            if (!reader.jumpToNextImage()) break;
        }
        if (image.isNull()) return std::nullopt;
        if (hot.x() >= image.width() || hot.y() >= image.height()) hot = QPoint(-1, -1);
    } else {
        file.seek(0);
        QImageReader reader(&file);
        image = reader.read();
        if (image.isNull()) return std::nullopt;
    }
    if (image.width() > kCursorMaxSide || image.height() > kCursorMaxSide) {
        const QSize was = image.size();
        image = image.scaled(kCursorMaxSide, kCursorMaxSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
        if (hot.x() >= 0)
            hot = QPoint(hot.x() * image.width() / was.width(),
                         hot.y() * image.height() / was.height());
    }
    return QCursor(QPixmap::fromImage(image), hot.x(), hot.y());
}

} // namespace vyr::system
