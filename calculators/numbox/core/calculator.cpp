/*
 * Turns key presses into edits of the entry text and, once an operator is waiting, into a
 * calculation whose rounded result is written back as text. operation() saves the entry as the
 * first operand and records the operator; the next operator or equals then runs compute(). The
 * result goes into both texts, so a chain carries on from it. A fault inside compute() resets the
 * state, and operation() notices this through has_pending_.
 */
#include "numbox/core/calculator.h"

#include "numbox/core/messages.h"
#include "numbox/core/number_text.h"

namespace numbox {

void Calculator::press(Key key) {
    if (is_digit_key(key)) {
        digit(static_cast<int>(key));
    } else if (is_operator_key(key)) {
        operation(key);
    } else {
        switch (key) {
        case Key::Point:
            point();
            break;
        case Key::Equals:
            equals();
            break;
        case Key::Clear:
            clear();
            break;
        case Key::Sign:
            sign();
            break;
        default:
            break;
        }
    }
}

void Calculator::digit(int d) {
    // str() keeps a blank in the sign position, so typing 1 and 2 builds " 1 2", which val() reads
    // as 12.
    const std::string text = str(static_cast<float>(d));
    if (new_entry_) {
        entry_text_ = text;
        new_entry_ = false;
    } else {
        entry_text_ += text;
    }
    show();
}

void Calculator::point() {
    if (point_typed_) return;
    if (new_entry_) {
        entry_text_ = "0.";
        new_entry_ = false;
    } else {
        entry_text_ += ".";
    }
    point_typed_ = true;
    show();
}

void Calculator::operation(Key key) {
    new_entry_ = true;
    point_typed_ = false;
    if (has_pending_) {
        // Chains left to right: 2 + 3 * 4 = is (2 + 3) * 4.
        compute();
        // A fault has cleared the calculator; the operator is dropped with it.
        if (!has_pending_) return;
    } else {
        has_pending_ = true;
        first_operand_text_ = entry_text_;
        entry_text_.clear();
    }
    // Operator keys 12 to 15 map onto PendingOp 1 to 4: Multiply is 14, and 14 - 11 gives 3.
    pending_op_ = static_cast<PendingOp>(static_cast<int>(key) - 11);
}

void Calculator::equals() {
    if (has_pending_) {
        compute();
        has_pending_ = false;
        return;
    }
    show();
    new_entry_ = true;
    point_typed_ = false;
}

void Calculator::sign() {
    const double value = val(entry_text_);
    if (value > 0.0) {
        // The text may start with a blank: " 5" becomes "- 5", which val() still reads as -5.
        entry_text_.insert(0, "-");
    } else if (value < 0.0) {
        entry_text_.erase(0, 1);
    } else {
        entry_text_ = "0";
    }
    show();
}

void Calculator::clear() {
    first_value_ = 0.0;
    second_value_ = 0.0f;
    entry_text_.clear();
    first_operand_text_.clear();
    new_entry_ = true;
    point_typed_ = false;
    pending_op_ = PendingOp::None;
    has_pending_ = false;
    display_ = "0";
}

void Calculator::compute() {
    first_value_ = val(first_operand_text_);
    const auto second = to_single(val(entry_text_));
    if (!second) return fail(messages::kOverflow);
    second_value_ = *second;

    const double b = second_value_;
    double result = 0.0;
    switch (pending_op_) {
    case PendingOp::Add:
        result = first_value_ + b;
        break;
    case PendingOp::Subtract:
        result = first_value_ - b;
        break;
    case PendingOp::Multiply:
        result = first_value_ * b;
        break;
    case PendingOp::Divide:
        // The test sees the operand after rounding to a float, so a typed value too small for a
        // float also counts as division by zero.
        if (b == 0.0) return fail(messages::kDivisionByZero);
        result = first_value_ / b;
        break;
    case PendingOp::None:
        result = b;
        break; // unreachable: an operator always sets one
    }
    const auto rounded = to_single(result);
    if (!rounded) return fail(messages::kOverflow);

    first_operand_text_ = entry_text_ = str(*rounded);
    show();
}

// Faults clear the calculator and name the fault in the display: the program keeps
// running and the next key starts a fresh calculation.
void Calculator::fail(const char* message) {
    // clear() writes "0" to the display, so the message has to be set after it.
    clear();
    display_ = message;
}

} // namespace numbox
