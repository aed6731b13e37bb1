#include "twinsum/form/form_look.h"

#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace twinsum {

// 宋体 9 pt at 96 dpi. Machines without it fall back to a CJK font that has every
// caption's glyphs, first its variant with half-width Latin letters and digits (as in
// 宋体) so "2005" fits its narrow label. The size is in pixels so the text fits the
// twip-placed controls on any screen resolution.
QFont form_font() {
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                      QStringLiteral("WenQuanYi Zen Hei Mono"), QStringLiteral("WenQuanYi Zen Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    return font;
}

QColor form_background() {
    return QColor(255, 224, 192);
}

void apply_background(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void style_result_panel(QLabel* label) {
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    apply_background(label, label->palette().color(QPalette::HighlightedText));
}

QIcon make_window_icon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(form_background());
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(120, 60, 0), 2));
    painter.drawRect(1, 1, 30, 30);
    QFont font;
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 32, 16), Qt::AlignCenter, QStringLiteral("1+2"));
    painter.drawText(QRect(0, 16, 32, 16), Qt::AlignCenter, QStringLiteral("=3"));
    return QIcon(pixmap);
}

} // namespace twinsum
