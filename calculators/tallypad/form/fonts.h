#pragma once
#include <QFont>

namespace tallypad {

// The form's "宋体" at a pixel size, falling back to a CJK font this machine has.
QFont song_font(int pixels, bool bold = false);

}  // namespace tallypad
