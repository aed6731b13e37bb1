/*
 * Builds the tallypad window and joins it to the calculator. Keypad clicks and the copy, paste and
 * grouping commands all go through press, which runs the key, redraws the display and memory mark,
 * and then reports a fault. Notices of both kinds leave through notify and its replaceable sink.
 * The widgets only mirror the calculator's state, so a new command that changes it should also go
 * through press.
 */
#include "form/main_form.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

#include "form/about_box.h"
#include "form/app_icon.h"
#include "form/fonts.h"
#include "form/keypad.h"

namespace tallypad {
namespace {

// Serves as the window title and as the title of every notice.
const QString kTitle = QStringLiteral("计算器");

// Owner-drawn menus in the XP manner: a 24-pixel icon column and the selection
// in the highlight colour; the menu bar itself keeps the platform look.
const char* const kMenuStyle =
    "QMenu { background: palette(window); border: 1px solid palette(mid); }"
    "QMenu::item { padding: 4px 20px 4px 28px; }"
    "QMenu::item:selected { background: palette(highlight); color: palette(highlighted-text); }"
    "QMenu::separator { height: 1px; background: palette(mid); margin: 3px 2px 3px 28px; }";

QColor caption_colour(CaptionColour colour) {
  return colour == CaptionColour::Red ? QColor(255, 0, 0) : QColor(0, 0, 255);
}

// Runs its own event loop until the box is closed, so whatever must be visible behind it has to be
// drawn first.
void show_modal_notice(QWidget* owner, const Notice& notice) {
  const auto icon =
      notice.kind == Notice::Kind::Error ? QMessageBox::Critical : QMessageBox::Information;
  QMessageBox box(icon, notice.title, notice.text, QMessageBox::Ok, owner);
  box.setFont(song_font(12));
  box.exec();
}

}  // namespace

// With CustomizeWindowHint only the listed decorations appear, so the window has no maximize
// button.
MainForm::MainForm(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kTitle);
  setWindowIcon(app_icon());
  setFont(song_font(12));

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  // The client area alone has a set size; the window's size follows from it and the menu bar
  // through the layout constraint below.
  client->setFixedSize(266, 201);
  client->setAutoFillBackground(true);
  QPalette face = client->palette();
  // The client takes the palette's button colour as its background, which shows only because
  // autoFillBackground is on.
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  client->setPalette(face);
  setCentralWidget(client);

  display_ = new QLineEdit(client);
  display_->setObjectName(QStringLiteral("MyRightEdit1"));
  display_->setGeometry(9, 1, 249, 24);
  display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  display_->setFont(song_font(16, true));
  // Disabled so it never takes focus or typing; it keeps the enabled colours so
  // the number stays as readable as on a live display.
  QPalette readable = display_->palette();
  readable.setColor(QPalette::Disabled, QPalette::Text, readable.color(QPalette::Active, QPalette::Text));
  readable.setColor(QPalette::Disabled, QPalette::Base, readable.color(QPalette::Active, QPalette::Base));
  display_->setPalette(readable);
  display_->setEnabled(false);

  memory_indicator_ = new QLabel(client);
  memory_indicator_->setObjectName(QStringLiteral("Panel1"));
  memory_indicator_->setGeometry(14, 36, 22, 22);
  memory_indicator_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  memory_indicator_->setAlignment(Qt::AlignCenter);

  build_keypad(client);
  build_menu();
  // The menu handler reads about_ when it is triggered, not when it is connected, so creating the
  // box after the menu is fine. The form owns it and reuses it for each opening.
  about_ = new AboutBox(this);

  // Holds the window at its size hint, so the user cannot resize it, while a taller menu bar still
  // gets its room without cutting into the keypad.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  move(437, 297);
  notice_sink_ = [this](const Notice& notice) { show_modal_notice(this, notice); };
  // Shows the calculator's start-up text, \"0.\", before any key is pressed.
  refresh();
}

void MainForm::build_keypad(QWidget* client) {
  for (const KeypadButton& entry : keypad()) {
    auto* button = new QPushButton(QString::fromUtf8(entry.caption), client);
    button->setObjectName(QString::fromLatin1(entry.name));
    button->setGeometry(entry.left, entry.top, entry.width, entry.height);
    // Without focus, a clicked key cannot be pressed again by the space bar.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(song_font(12));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, caption_colour(entry.colour));
    button->setPalette(palette);
    // The handler outlives this loop, so it captures its own copy of the key.
    const Key key = entry.key;
    connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
  }
}

void MainForm::build_menu() {
  menuBar()->setStyleSheet(QString::fromLatin1(kMenuStyle));
  // Captures nothing; setting the menu's font again for each item is harmless and means no menu
  // with items is missed.
  auto add_item = [](QMenu* menu, const char* name, const QString& text) {
    menu->setFont(song_font(12));
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
  };

  // Menus are windows of their own and do not inherit the form's font.
  menuBar()->setFont(song_font(12));
  QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
  edit->setObjectName(QStringLiteral("N1"));
  QAction* copy = add_item(edit, "N2", QStringLiteral("复制(&C)"));
  copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  // Copy and Paste use the calculator's own buffer, not the system clipboard. That buffer starts
  // empty, so Paste before any Copy blanks the display.
  connect(copy, &QAction::triggered, this, [this] { press(Key::Copy); });
  QAction* paste = add_item(edit, "N3", QStringLiteral("粘贴(&P)"));
  paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  connect(paste, &QAction::triggered, this, [this] { press(Key::Paste); });
  QAction* quit = add_item(edit, "N10", QStringLiteral("退出(&E)"));
  connect(quit, &QAction::triggered, this, &QWidget::close);

  QMenu* view = menuBar()->addMenu(QStringLiteral("查看(&V)"));
  view->setObjectName(QStringLiteral("N4"));
  QAction* group = add_item(view, "N6", QStringLiteral("数字分组(&I)"));
  // Works on a number being typed: 1234567. becomes 1,234,567.00, and the next digit then starts a
  // new number. On a finished result the calculator ignores the key.
  connect(group, &QAction::triggered, this, [this] { press(Key::GroupDigits); });

  QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
  help->setObjectName(QStringLiteral("N5"));
  QAction* topics = add_item(help, "N7", QStringLiteral("帮助主题&H)"));
  connect(topics, &QAction::triggered, this, [this] {
    notify(Notice::Kind::Information, QStringLiteral("计算器人人会用，不需要帮助了吧！"));
  });
  help->addSeparator()->setObjectName(QStringLiteral("N8"));
  QAction* about = add_item(help, "N9", QStringLiteral("关于(&A)"));
  // The dialog is modal, so the keypad takes no clicks until it is closed.
  connect(about, &QAction::triggered, this, [this] { about_->exec(); });
}

void MainForm::press(Key key) {
  const std::optional<Fault> fault = calculator_.press(key);
  // Runs even after a fault, because a key may have changed state before it stopped, and comes
  // before the error box, which blocks.
  refresh();
  if (fault) notify(Notice::Kind::Error, QString::fromStdString(fault->message));
}

void MainForm::refresh() {
  display_->setText(QString::fromStdString(calculator_.display()));
  // The mark follows MS and MC only: M+ shows a sum without storing it and leaves the mark alone.
  memory_indicator_->setText(calculator_.memory_marked() ? QStringLiteral("M") : QString());
}

void MainForm::notify(Notice::Kind kind, const QString& text) {
  // Calling an empty std::function would throw, so without a sink the notice is dropped.
  if (notice_sink_) notice_sink_(Notice{kind, kTitle, text});
}

}  // namespace tallypad
