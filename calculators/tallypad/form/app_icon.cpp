/*
 * Paints a small calculator, with body, display and nine keys, onto a transparent pixmap and wraps
 * it as an icon.
 */
#include "form/app_icon.h"

#include <QPainter>
#include <QPixmap>

namespace tallypad {

QIcon app_icon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QColor(64, 64, 64));
  p.setBrush(QColor(212, 208, 200));
  p.drawRoundedRect(QRectF(3.5, 1.5, 25, 29), 3, 3);
  p.setBrush(QColor(250, 250, 250));
  p.drawRect(QRectF(6.5, 4.5, 19, 6));
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      p.setBrush(col == 2 ? QColor(200, 40, 40) : QColor(40, 40, 200));
      // The last key ends at 25.5 across and 28.5 down, inside the body.
      p.drawRect(QRectF(6.5 + col * 7, 13.5 + row * 5.5, 5, 4));
    }
  }
  return QIcon(pixmap);
}

}  // namespace tallypad
