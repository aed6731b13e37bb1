/*
 * Draws the button in two passes, first the style's frame without text and then the wrapped
 * caption on top.
 */
#include "numbox/form/wrap_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace numbox {

void WrapButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect area = rect();
    // Moves the caption one pixel right and down while the button is held, to follow the pressed
    // look.
    if (isDown()) area.translate(1, 1);
    painter.setFont(font());
    painter.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), caption,
                         QPalette::ButtonText);
}

} // namespace numbox
