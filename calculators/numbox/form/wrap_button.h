#pragma once

#include <QPushButton>

namespace numbox {

// A push button whose caption wraps at blanks, so the tall narrow clear key reads its
// two characters one above the other.
class WrapButton final : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace numbox
