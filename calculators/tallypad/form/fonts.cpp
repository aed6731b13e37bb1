#include "form/fonts.h"

#include <QStringList>

namespace tallypad {

QFont song_font(int pixels, bool bold) {
  QFont font;
  // 宋体 ships with Chinese Windows only; Zen Hei carries the same CJK glyphs,
  // so the Chinese captions never fall back to box glyphs.
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                    QStringLiteral("WenQuanYi Zen Hei")});
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

}  // namespace tallypad
