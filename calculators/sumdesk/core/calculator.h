#pragma once
// The sumdesk state machine. Each operand is kept as the text typed so far;
// the display is always redrawn from the number shown, never edited.
#include <optional>
#include <string>

#include "core/keys.h"

namespace sumdesk {

struct Fault {
  enum class Kind {
    // The calculator's own refusal ("错误！" box): only the refusing key ends.
    Domain,
    // A number that cannot be read or held: the whole action stops, including
    // an operator key that pressed "=" on the user's behalf.
    Conversion,
  };
  Kind kind;
  std::string message;
};

class Calculator {
 public:
  // Presses "0" once, as the program does at start-up.
  Calculator();

  std::optional<Fault> press(Key key);
  // Redraws the display from the number shown (a click on the window).
  void redisplay() { show(); }

  const std::string& display() const { return display_; }
  const std::string& first_text() const { return first_text_; }
  const std::string& second_text() const { return second_text_; }

 private:
  std::optional<Fault> enter(int code);
  std::optional<Fault> operation(int code);
  std::optional<Fault> equals();
  std::optional<Fault> one_operand(Key key);
  std::optional<Fault> trigonometry(Key key);
  std::optional<Fault> backspace();
  void store_result(double value);
  void sign();
  void pi();
  void clear_entry();
  void clear_all();
  void show();

  std::string first_text_;
  std::string second_text_;
  double second_operand_ = 0.0;
  double shown_value_ = 0.0;
  int pending_op_ = 0;
  bool point_typed_ = false;
  bool second_typed_ = false;
  bool result_shown_ = false;
  std::string display_;
};

}  // namespace sumdesk
