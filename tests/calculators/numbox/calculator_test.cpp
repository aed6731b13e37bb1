/*
 * Drives a calculator through strings of key characters and checks the display after the last key,
 * then looks at the operands and pending operator left behind. Each character is turned into a key
 * and pressed in order on a fresh calculator, so the whole state of a case comes from its key
 * string. The rows pin down how text and numbers mix: typed digits keep a blank before them,
 * results are stored as seven-digit text, and later keys work on that text. Faults show a message
 * and leave a cleared calculator that accepts further keys.
 */
#include "numbox/core/calculator.h"
#include "numbox/core/messages.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using numbox::Calculator;
using numbox::Key;
namespace messages = numbox::messages;

// One character a key: digits, '.', '+', '-', '*', '/', '=', 'S' for +/-, 'C' for clear.
Key key_for(char c) {
    if (c >= '0' && c <= '9') return numbox::digit_key(c - '0');
    switch (c) {
    case '.':
        return Key::Point;
    case '=':
        return Key::Equals;
    case '+':
        return Key::Add;
    case '-':
        return Key::Subtract;
    case '*':
        return Key::Multiply;
    case '/':
        return Key::Divide;
    case 'C':
        return Key::Clear;
    case 'S':
        return Key::Sign;
    default:
        // A mistyped row throws here, so it fails instead of quietly testing a shorter sequence.
        throw std::invalid_argument(std::string("no key for ") + c);
    }
}

void press_all(Calculator& calc, const std::string& keys) {
    for (char c : keys)
        calc.press(key_for(c));
}

// An empty key string checks the display of a calculator that has had no key pressed.
struct SequenceRow {
    const char* name;
    std::string keys;
    std::string display;
};

class SequenceTest : public ::testing::TestWithParam<SequenceRow> {};

TEST_P(SequenceTest, DisplayAfterLastKey) {
    Calculator calc;
    press_all(calc, GetParam().keys);
    EXPECT_EQ(calc.display(), GetParam().display) << "keys: " << GetParam().keys;
}

// Near 1E20, this fits a float, but the product of two such numbers is near 1E40 and exceeds the
// float maximum of about 3.4E38.
const std::string kNines20(20, '9');
// Near 1E40, this is too large for a float by itself, so the overflow comes from the operand and
// not from the sum.
const std::string kNines40(40, '9');

// Results live on as text: after "2+3=" the entry is " 5", a 4 makes it " 5 4", and a following
// "+1=" reads that as 54 and gives 55. Likewise 1/3 becomes " 0.3333333", so times 3 gives
// 0.9999999. An empty entry counts as zero, which is why "2**" gives 0 and "5/=" is a division by
// zero. After a fault in a chain the new operator is not kept: "5/0+3=" shows 3.
INSTANTIATE_TEST_SUITE_P(
    Keys, SequenceTest,
    ::testing::Values(
        SequenceRow{"start_up", "", "0"}, SequenceRow{"one_digit", "7", " 7"},
        SequenceRow{"digits_keep_their_blanks", "123", " 1 2 3"},
        SequenceRow{"twelve_plus_three", "12+3=", " 15"},
        SequenceRow{"chain_left_to_right", "2+3*4=", " 20"},
        SequenceRow{"one_third", "1/3=", " 0.3333333"},
        SequenceRow{"result_text_carries_seven_digits", "1/3=*3=", " 0.9999999"},
        SequenceRow{"halves", ".5+.5=", " 1"}, SequenceRow{"sign", "5S", "- 5"},
        SequenceRow{"sign_twice", "5SS", " 5"},
        SequenceRow{"digit_after_result_appends", "2+3=4", " 5 4"},
        SequenceRow{"appended_result_reads_as_number", "2+3=4+1=", " 55"},
        SequenceRow{"equals_with_empty_entry", "5+=", " 5"}, SequenceRow{"clear", "8C", "0"},
        SequenceRow{"operator_twice_adds_zero", "2++", " 2"},
        SequenceRow{"operator_twice_multiplies_by_zero", "2**", " 0"},
        SequenceRow{"display_keeps_first_operand", "12+", " 1 2"},
        SequenceRow{"negative_result", "3-5=", "-2"},
        SequenceRow{"sign_of_negative_result_drops_minus", "3-5=S", "2"},
        SequenceRow{"negated_entry_as_operand", "5S+3=", "-2"},
        SequenceRow{"sign_of_empty_entry", "S", "0"}, SequenceRow{"sign_of_zero", "0S", "0"},
        SequenceRow{"point_starts_entry", ".", "0."},
        SequenceRow{"second_point_ignored", "1..2", " 1. 2"},
        SequenceRow{"point_after_operator", "1+.5=", " 1.5"},
        SequenceRow{"equals_without_operator_then_new_entry", "7=3", " 3"},
        SequenceRow{"equals_after_clear_shows_empty_entry", "8C=", ""},
        SequenceRow{"new_operator_after_equals", "2+3=*2=", " 10"},
        SequenceRow{"second_operand_rounded_to_float", "0+16777217=", " 1.677722E+07"},
        SequenceRow{"eight_digit_result_in_exponent_form", "9999*9999=", " 9.998E+07"},
        SequenceRow{"divide_by_zero", "5/0=", messages::kDivisionByZero},
        SequenceRow{"divide_by_empty_entry", "5/=", messages::kDivisionByZero},
        SequenceRow{"zero_by_zero", "0/0=", messages::kDivisionByZero},
        SequenceRow{"divide_by_zero_in_chain", "5/0+", messages::kDivisionByZero},
        SequenceRow{"keeps_running_after_division_fault", "5/0=1+1=", " 2"},
        SequenceRow{"chained_fault_drops_operator", "5/0+3=", " 3"},
        SequenceRow{"result_beyond_float", kNines20 + "*" + kNines20 + "=", messages::kOverflow},
        SequenceRow{"second_operand_beyond_float", "1+" + kNines40 + "=", messages::kOverflow},
        SequenceRow{"keeps_running_after_overflow", kNines20 + "*" + kNines20 + "=2*3=", " 6"},
        SequenceRow{"sign_after_fault", "5/0=S", "0"}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

TEST(CalculatorState, ComputeKeepsOperandsAsTheRuntimeDoes) {
    Calculator calc;
    press_all(calc, "1+.1=");
    EXPECT_EQ(calc.first_value(), 1.0);
    EXPECT_EQ(calc.second_value(), 0.1f);
    // Widening 0.1f to double doesn't give 0.1, which proves that the second operand was rounded
    // to float before the addition.
    EXPECT_NE(static_cast<double>(calc.second_value()), 0.1);
    EXPECT_EQ(calc.entry_text(), " 1.1");
    EXPECT_EQ(calc.first_operand_text(), " 1.1");
    EXPECT_FALSE(calc.has_pending());
}

TEST(CalculatorState, OperatorMovesEntryToFirstOperand) {
    Calculator calc;
    press_all(calc, "42-");
    EXPECT_TRUE(calc.has_pending());
    EXPECT_EQ(calc.pending_op(), numbox::PendingOp::Subtract);
    EXPECT_EQ(calc.first_operand_text(), " 4 2");
    // The stored entry is empty although the display still shows the first operand, so the next
    // digit starts a new number.
    EXPECT_EQ(calc.entry_text(), "");
}

// Operator, texts and first value must all be reset; a leftover one would leak into the next
// calculation.
TEST(CalculatorState, FaultLeavesClearedCalculator) {
    Calculator calc;
    press_all(calc, "7/0=");
    EXPECT_FALSE(calc.has_pending());
    EXPECT_EQ(calc.pending_op(), numbox::PendingOp::None);
    EXPECT_EQ(calc.entry_text(), "");
    EXPECT_EQ(calc.first_operand_text(), "");
    EXPECT_EQ(calc.first_value(), 0.0);
}

} // namespace
