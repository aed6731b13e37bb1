#pragma once
// The tallypad state machine. The display text is its working storage: keys
// that need a number read it back from the text, results are written as text.
#include <optional>
#include <string>
#include <string_view>

#include "core/keys.h"

namespace tallypad {

// A key that could not finish; the form shows the message in an error box.
struct Fault {
  std::string message;
};

class Calculator {
 public:
  Calculator();

  // Runs one key; what the key changed before a fault stays changed.
  std::optional<Fault> press(Key key);

  const std::string& display() const { return display_; }
  // True while the memory indicator shows "M".
  bool memory_marked() const { return memory_marked_; }

 private:
  std::optional<Fault> digit(int d);
  std::optional<Fault> operation(int code);
  std::optional<Fault> equals();
  std::optional<Fault> function(Key key);
  std::optional<Fault> memory_add();
  std::optional<Fault> group_digits();
  void sign();
  void backspace();

  double first_operand_ = 0.0;
  double second_operand_ = 0.0;
  double last_entered_ = 0.0;
  int pending_op_ = 0;
  bool new_number_ = false;
  bool fraction_mode_ = false;
  bool digit_typed_ = false;
  int equals_state_ = 0;
  bool sign_toggle_ = false;
  bool memory_marked_ = false;
  std::string memory_text_;
  std::string copy_buffer_;
  std::string display_ = "0.";
};

}  // namespace tallypad
