/*
 * Builds the calculator window and carries keys one way: a click goes to the calculator, its
 * display text is copied back into the edit, and a fault, if there is one, goes to the notice
 * sink. The form keeps no number of its own. The constructor makes the display before the first
 * refresh, which writes to it.
 */
#include "form/main_form.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

#include "form/fonts.h"
#include "form/keypad.h"

namespace sumdesk {
namespace {

const QString kTitle = QStringLiteral("sumdesk");

// Black leaves the switch and shares the final return, which also covers a value outside the
// enumeration.
QColor caption_colour(CaptionColour colour) {
  switch (colour) {
    case CaptionColour::Red: return QColor(255, 0, 0);
    case CaptionColour::Green: return QColor(0, 128, 0);
    case CaptionColour::Black: break;
  }
  return QColor(0, 0, 0);
}

// A read-only display that never selects its text when it takes the focus.
class DisplayEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  // The base handler may select the whole text when focus arrives by keyboard, so the selection is
  // dropped after it has run.
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    deselect();
  }
};

// Blocks until the user closes the box, so the caller must have updated the display before.
void show_modal_notice(QWidget* owner, const Notice& notice) {
  const auto icon =
      notice.kind == Fault::Kind::Domain ? QMessageBox::NoIcon : QMessageBox::Critical;
  QMessageBox box(icon, notice.title, notice.text, QMessageBox::Ok, owner);
  box.setFont(song_font(12));
  box.exec();
}

}  // namespace

// CustomizeWindowHint turns off the default decorations, leaving just the ones listed: there is no
// maximize button, which suits the fixed size.
MainForm::MainForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kTitle);
  setFixedSize(414, 311);
  setAutoFillBackground(true);
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);

  display_ = new DisplayEdit(this);
  display_->setObjectName(QStringLiteral("Edit1"));
  display_->setGeometry(6, 8, 403, 37);
  display_->setReadOnly(true);
  display_->setFont(song_font(29));
  // The blanks in front of the text do the right alignment, so the widget itself aligns left;
  // aligning right here would apply it twice.
  display_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QPalette money_green = display_->palette();
  money_green.setColor(QPalette::Base, QColor(192, 220, 192));
  display_->setPalette(money_green);

  build_keypad();
  move(274, 231);
  // The default sink; set_notice_sink replaces it.
  notice_sink_ = [this](const Notice& notice) { show_modal_notice(this, notice); };
  refresh();
}

void MainForm::build_keypad() {
  for (const KeypadButton& entry : keypad()) {
    auto* button = new QPushButton(QString::fromUtf8(entry.caption), this);
    button->setObjectName(QString::fromLatin1(entry.name));
    button->setGeometry(entry.left, entry.top, kButtonWidth, kButtonHeight);
    button->setFont(song_font(entry.font_pixels));
    // Enabled groups only: the disabled power key keeps the greyed caption.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, caption_colour(entry.colour));
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, caption_colour(entry.colour));
    button->setPalette(palette);
    // A row without a key leaves the loop before the connect, so the optional is never read while
    // empty.
    if (!entry.key) {
      button->setEnabled(false);
      continue;
    }
    // Copied by value because the handler runs long after the loop has ended.
    const Key key = *entry.key;
    connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
  }
}

// A press that reaches the window itself, not one taken by a button, has the calculator restore
// its display text.
void MainForm::mousePressEvent(QMouseEvent* event) {
  calculator_.redisplay();
  refresh();
  QWidget::mousePressEvent(event);
}

void MainForm::press(Key key) {
  const std::optional<Fault> fault = calculator_.press(key);
  // Refresh comes before the notice, since a modal box would otherwise hold back the new display
  // until it is closed.
  refresh();
  if (fault && notice_sink_) {
    const QString title = fault->kind == Fault::Kind::Domain ? QStringLiteral("错误！") : kTitle;
    notice_sink_(Notice{fault->kind, title, QString::fromStdString(fault->message)});
  }
}

void MainForm::refresh() { display_->setText(QString::fromStdString(calculator_.display())); }

}  // namespace sumdesk
