#include "numbox/form/form_look.h"

#include <QStringList>
#include <cmath>

namespace numbox {

// Metric-compatible serif first, then any serif, then a CJK font for the clear key's
// caption. The size is in pixels so the text fits the twip-placed keys on any screen.
QFont times_font(double points, bool bold, bool italic) {
    QFont font;
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                      QStringLiteral("DejaVu Serif"), QStringLiteral("WenQuanYi Zen Hei")});
    font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace numbox
