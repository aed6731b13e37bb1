#pragma once
// The tallypad window: a thin view over the Calculator. Buttons and menu items
// send keys; after every key the display and memory indicator are redrawn.
#include <QMainWindow>
#include <QString>
#include <functional>

#include "core/calculator.h"

class QLabel;
class QLineEdit;

namespace tallypad {

class AboutBox;

// A message for the user: an error box for a key that failed, or the help text.
struct Notice {
  enum class Kind { Error, Information };
  Kind kind;
  QString title;
  QString text;
};

class MainForm : public QMainWindow {
  Q_OBJECT

 public:
  using NoticeSink = std::function<void(const Notice&)>;

  explicit MainForm(QWidget* parent = nullptr);

  // Tests take the notices instead of modal boxes.
  void set_notice_sink(NoticeSink sink) { notice_sink_ = std::move(sink); }
  AboutBox* about_box() const { return about_; }

 private:
  void build_keypad(QWidget* client);
  void build_menu();
  void press(Key key);
  void refresh();
  void notify(Notice::Kind kind, const QString& text);

  Calculator calculator_;
  QLineEdit* display_ = nullptr;
  QLabel* memory_indicator_ = nullptr;
  AboutBox* about_ = nullptr;
  NoticeSink notice_sink_;
};

}  // namespace tallypad
