#include "form/fonts.h"

#include <QStringList>

namespace sumdesk {

QFont song_font(int pixels) {
  QFont font;
  // 宋体 ships with Chinese Windows only. Its Latin letters are all one width,
  // which the display's blank padding relies on, so the monospaced Zen Hei
  // comes first and the proportional one covers anything it lacks.
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                    QStringLiteral("WenQuanYi Zen Hei Mono"), QStringLiteral("WenQuanYi Zen Hei")});
  font.setPixelSize(pixels);
  return font;
}

}  // namespace sumdesk
