/*
 * Builds a fixed-size dialog from a sunken panel of labels with an OK button below it, and centres
 * it on the primary screen whenever it is shown. Children are placed by hand in their parent's
 * coordinates, so label positions count from the panel's corner, not the dialog's.
 */
#include "form/about_box.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "form/app_icon.h"
#include "form/fonts.h"

namespace tallypad {
namespace {

// The parent owns the label and deletes it, so callers may ignore the returned pointer unless they
// want to restyle it.
QLabel* add_label(QWidget* parent, const char* name, const QString& text, QRect place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(place);
  return label;
}

}  // namespace

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("关于 计算器"));
  // Child labels inherit this font; the product name and the button set their own.
  setFont(song_font(12));
  setFixedSize(298, 302);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // The panel ends at 8 + 252 = 260, leaving 8 pixels above the button at 268.
  panel->setGeometry(8, 8, 282, 252);

  auto* picture = new QLabel(panel);
  picture->setObjectName(QStringLiteral("ProgramIcon"));
  picture->setPixmap(app_icon().pixmap(64, 64));
  picture->setGeometry(12, 12, 68, 68);

  QLabel* product = add_label(panel, "ProductName", QStringLiteral("计算器"), {96, 20, 170, 24});
  product->setFont(song_font(18, true));
  add_label(panel, "Version", QStringLiteral("版本 1.0"), {96, 52, 170, 18});
  add_label(panel, "Maker1", QStringLiteral("程序设计：tallypad 开发小组"), {12, 104, 260, 18});
  add_label(panel, "Maker2", QStringLiteral("界面设计：tallypad 开发小组"), {12, 130, 260, 18});
  add_label(panel, "Contact1", QStringLiteral("问题反馈：项目的问题跟踪页"), {12, 172, 260, 18});
  add_label(panel, "Contact2", QStringLiteral("使用说明：随程序发布的 README"), {12, 198, 260, 18});

  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  ok->setObjectName(QStringLiteral("OKButton"));
  ok->setGeometry(192, 268, 73, 27);
  ok->setFont(song_font(12, true));
  QPalette palette = ok->palette();
  palette.setColor(QPalette::ButtonText, QColor(128, 128, 0));  // olive
  ok->setPalette(palette);
  // Enter presses the default button, and accept ends the exec call that opened the dialog.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Centring happens here and not in the constructor because the form keeps one dialog and opens it
// repeatedly. In a work area of 1000 by 800 at the origin, a frame of 298 by 302 gets its top left
// corner at (351, 249).
void AboutBox::showEvent(QShowEvent* event) {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  QDialog::showEvent(event);
}

}  // namespace tallypad
