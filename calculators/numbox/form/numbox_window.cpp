/*
 * Builds the whole window in the constructor and from then on reacts to clicks: a button's lambda
 * calls press(), which feeds the calculator and copies its text into the label. The calculator has
 * to change before the label is set, or the display would lag one key behind.
 */
#include "numbox/form/numbox_window.h"

#include "numbox/form/form_look.h"
#include "numbox/form/keypad_layout.h"
#include "numbox/form/text_bridge.h"
#include "numbox/form/wrap_button.h"

#include <QLabel>

namespace numbox {

NumboxWindow::NumboxWindow(QWidget* parent) : QWidget(parent) {
    setObjectName("Form1");
    setWindowTitle(QString::fromUtf8(kWindowCaption));
    // The keys sit at fixed places; resizing would only show empty form.
    setFixedSize(kFormSize.to_pixels().size());

    // The parent passed here owns the label, as it does the buttons below, so Qt deletes them with
    // the window.
    display_ = new QLabel(this);
    display_->setObjectName("Label1");
    display_->setGeometry(kDisplayPlace.to_pixels());
    display_->setFrameStyle(QFrame::Box | QFrame::Plain);
    display_->setLineWidth(1);
    display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    display_->setFont(times_font(kDisplayFontPoints, true, true));
    display_->setText(to_qt(calculator_.display()));

    for (const auto& item : keypad()) {
        auto* button = new WrapButton(QString::fromUtf8(item.caption), this);
        button->setObjectName(QStringLiteral("Command1_%1").arg(static_cast<int>(item.key)));
        button->setGeometry(item.at.to_pixels());
        button->setFont(times_font(item.font_points, false, true));
        // The lambda keeps its own copy of the key, as it runs long after the loop has ended.
        const Key key = item.key;
        connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
    }
}

void NumboxWindow::press(Key key) {
    calculator_.press(key);
    display_->setText(to_qt(calculator_.display()));
}

} // namespace numbox
