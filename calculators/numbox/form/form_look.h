#pragma once

#include <QFont>

namespace numbox {

inline constexpr const char* kWindowCaption = "Form1";

// Times New Roman at the given size in points (96 dpi), with its fallbacks.
QFont times_font(double points, bool bold, bool italic);

} // namespace numbox
