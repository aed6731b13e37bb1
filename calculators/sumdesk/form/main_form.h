#pragma once
// The sumdesk window: a thin view over the Calculator. Buttons send keys; after
// every key the display shows the calculator's display text.
#include <QString>
#include <QWidget>
#include <functional>

#include "core/calculator.h"

class QLineEdit;

namespace sumdesk {

// An error box: the calculator's own refusals ("错误！", no icon) or an
// unreadable or unholdable number (the program's title, error icon).
struct Notice {
  Fault::Kind kind;
  QString title;
  QString text;
};

class MainForm : public QWidget {
  Q_OBJECT

 public:
  using NoticeSink = std::function<void(const Notice&)>;

  explicit MainForm(QWidget* parent = nullptr);

  // Tests take the notices instead of modal boxes.
  void set_notice_sink(NoticeSink sink) { notice_sink_ = std::move(sink); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void build_keypad();
  void press(Key key);
  void refresh();

  Calculator calculator_;
  QLineEdit* display_ = nullptr;
  NoticeSink notice_sink_;
};

}  // namespace sumdesk
