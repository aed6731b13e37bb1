#pragma once

#include "numbox/core/keys.h"

#include <string>

namespace numbox {

enum class PendingOp { None = 0, Add = 1, Subtract = 2, Multiply = 3, Divide = 4 };

// The compact calculator: works on texts. The entry is the text being typed; operands are
// read back from texts, the second operand and every result are rounded to 32-bit floats.
class Calculator {
  public:
    void press(Key key);

    // What the display shows; usually the entry, but it keeps the first operand while the
    // second is awaited, and shows a message after a fault.
    const std::string& display() const { return display_; }
    const std::string& entry_text() const { return entry_text_; }
    const std::string& first_operand_text() const { return first_operand_text_; }
    double first_value() const { return first_value_; }
    float second_value() const { return second_value_; }
    bool has_pending() const { return has_pending_; }
    PendingOp pending_op() const { return pending_op_; }

  private:
    void digit(int d);
    void point();
    void operation(Key key);
    void equals();
    void sign();
    void clear();
    void compute();
    void fail(const char* message);
    void show() { display_ = entry_text_; }

    std::string display_ = "0";
    std::string entry_text_;
    std::string first_operand_text_;
    double first_value_ = 0.0;
    float second_value_ = 0.0f;
    bool new_entry_ = true;
    bool point_typed_ = false;
    PendingOp pending_op_ = PendingOp::None;
    bool has_pending_ = false;
};

} // namespace numbox
