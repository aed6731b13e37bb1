#pragma once
#include <QIcon>

namespace tallypad {

// The window's own icon, drawn rather than shipped as a file.
QIcon app_icon();

}  // namespace tallypad
