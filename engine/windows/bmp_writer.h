#pragma once
// Bitmap files at any of the depths scripts ask for (1, 4, 8, 15, 16, 24, 32 bits).
#include <QImage>
#include <QString>

namespace vyr::gui {

// Writes the picture with that many bits per pixel; false when the file cannot be written.
bool write_bmp(const QString& path, const QImage& picture, int bits);

}  // namespace vyr::gui
