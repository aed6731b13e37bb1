#pragma once

#include "numbox/core/calculator.h"

#include <QWidget>

class QLabel;

namespace numbox {

// The thin form: one display and the keypad built from its table; every key goes to the
// calculator by its number, and the display copies the calculator's text.
class NumboxWindow final : public QWidget {
  public:
    explicit NumboxWindow(QWidget* parent = nullptr);

  private:
    void press(Key key);

    Calculator calculator_;
    QLabel* display_ = nullptr;
};

} // namespace numbox
