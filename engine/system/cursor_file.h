#pragma once
// Cursors from files: Windows cursor files (.cur, with their hot spot), icon files and
// pictures of any format the toolkit reads (their hot spot is the middle).
#include <QCursor>
#include <QString>
#include <optional>

namespace vyr::system {

// Sides above this are scaled down: the display server draws cursors of a few tens of
// pixels, and a picture of thousands would only cost memory.
inline constexpr int kCursorMaxSide = 256;

// The cursor the file holds; nothing when it is no cursor, icon or picture.
std::optional<QCursor> read_cursor_file(const QString& path);

} // namespace vyr::system
