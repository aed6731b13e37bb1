// sumdesk's state machine driven by key sequences, one row per case.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/calculator.h"

namespace sumdesk {
namespace {

// Names each generated test after its row.
struct RowName {
  // A template, so that it serves each row type with a name member. GoogleTest accepts only
  // letters, digits and underscores in such names and needs them to be unique within a suite.
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

// Maps the caption used in a row to its key. Captions hold no blanks, because rows are split at
// blanks.
Key key_named(const std::string& caption) {
  static const std::map<std::string, Key> keys = {
      {"0", Key::Digit0}, {"1", Key::Digit1}, {"2", Key::Digit2}, {"3", Key::Digit3},
      {"4", Key::Digit4}, {"5", Key::Digit5}, {"6", Key::Digit6}, {"7", Key::Digit7},
      {"8", Key::Digit8}, {"9", Key::Digit9}, {".", Key::Point}, {"+/-", Key::Sign},
      {"+", Key::Add}, {"-", Key::Subtract}, {"×", Key::Multiply}, {"÷", Key::Divide},
      {"=", Key::Equals}, {"!", Key::Factorial}, {"π", Key::Pi}, {"←", Key::Backspace},
      {"CE", Key::ClearEntry}, {"C", Key::Clear}, {"sin(x)", Key::Sine},
      {"cos(x)", Key::Cosine}, {"tan(x)", Key::Tangent}, {"√X", Key::SquareRoot},
      {"1/x", Key::Reciprocal}, {"x^2", Key::Square}, {"x^3", Key::Cube}};
  const auto found = keys.find(caption);
  // An unknown caption throws, so a typing error in a row can't silently skip a key.
  if (found == keys.end()) throw std::invalid_argument("no key " + caption);
  return found->second;
}

// Everything a test can compare after the last key: the final display, the faults in the order
// they came up, and the two operand texts as stored.
struct Outcome {
  std::string display;
  std::vector<Fault> faults;
  std::string first_text;
  std::string second_text;
};

// Presses the blank-separated keys on a freshly started calculator.
Outcome press_keys(const std::string& keys) {
  Calculator calculator;
  Outcome outcome;
  std::istringstream words(keys);
  for (std::string word; words >> word;) {
    // A fault doesn't end the sequence. The remaining keys are still pressed, which is how rows
    // check that the calculator goes on after a refusal.
    if (auto fault = calculator.press(key_named(word))) outcome.faults.push_back(*fault);
  }
  outcome.display = calculator.display();
  outcome.first_text = calculator.first_text();
  outcome.second_text = calculator.second_text();
  return outcome;
}

// Gives n zero keys with a blank at both ends, so it can be joined directly between other keys:
// "1" + zeros(2) + "x^2" is "1 0 0 x^2".
std::string zeros(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += " 0";
  return keys + " ";
}

// The display as it must look: right-aligned in 26 characters by blanks.
std::string shown(const std::string& number) {
  // The size is unsigned, so the min keeps the subtraction from wrapping around; a number of 26 or
  // more characters gets no padding.
  return std::string(26 - std::min<std::size_t>(26, number.size()), ' ') + number;
}

using Kind = Fault::Kind;
// A fault is compared by kind and message. Domain marks arithmetic the calculator refuses,
// Conversion marks text or results that can't be handled as a floating point number.
struct Expected {
  Kind kind;
  std::string message;
};
const Expected kDivideByZero{Kind::Domain, "0 不能做除数"};
const Expected kNegativeRoot{Kind::Domain, "负数不能开根号"};
const Expected kZeroReciprocal{Kind::Domain, "0 不能求倒数"};
const Expected kOutOfRange{Kind::Domain, "结果超出运算范围，不能计算"};
const Expected kFractionFactorial{Kind::Domain, "小数不能计算阶乘"};
const Expected kNoTangent{Kind::Domain, "不能求正切"};
const Expected kOverflow{Kind::Conversion, "Floating point overflow."};
// The quoted text is the operand as it would be stored, which need not be what the display shows.
Expected not_valid(const std::string& text) {
  return {Kind::Conversion, "'" + text + "' is not a valid floating point value."};
}

// Longer than a double can hold and longer than the display is wide. It is kept whole as operand
// text, while the display shows the value rounded to 15 digits.
const std::string kPiText = "3.1415926535897932384626433832795";

struct SequenceRow {
  const char* name;
  std::string keys;
  std::string display;
  // Empty unless given, so a row that lists no faults asserts that none occurs.
  std::vector<Expected> faults = {};
};

class KeySequence : public ::testing::TestWithParam<SequenceRow> {};

TEST_P(KeySequence, EndsWithDisplay) {
  const SequenceRow& row = GetParam();
  const Outcome outcome = press_keys(row.keys);
  EXPECT_EQ(outcome.display, shown(row.display));
  // The sizes must agree before the loop, which indexes both lists with the same counter.
  ASSERT_EQ(outcome.faults.size(), row.faults.size());
  for (std::size_t i = 0; i < row.faults.size(); ++i) {
    EXPECT_EQ(outcome.faults[i].kind, row.faults[i].kind) << "fault " << i;
    EXPECT_EQ(outcome.faults[i].message, row.faults[i].message) << "fault " << i;
  }
}

// Operators work from left to right, so "2 + 3 × 4 =" is 5 × 4 = 20. A further equals repeats the
// last operation with the same second operand: 2 + 3 = 5, then 5 + 3 = 8. With no second operand
// typed, the first is used twice, so "5 + =" gives 10. Results are carried on as 15-digit text,
// which is why a third times 3 ends in 0.999999999999999 and not in 1.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, KeySequence,
    ::testing::Values(
        SequenceRow{"digits_and_point", "1 2 . 5", "12.5"},
        SequenceRow{"chain_evaluates_left_to_right", "2 + 3 × 4 =", "20"},
        SequenceRow{"equals_once", "2 + 3 =", "5"},
        SequenceRow{"equals_repeats_operation", "2 + 3 = =", "8"},
        SequenceRow{"second_operand_mirrors_first", "5 + =", "10"},
        SequenceRow{"result_is_next_first_operand", "2 × 3 = + 1 =", "7"},
        SequenceRow{"digit_after_result_starts_afresh", "2 + 3 = 4", "4"},
        SequenceRow{"result_goes_through_its_text", "1 ÷ 3 = × 3 =", "0.999999999999999"},
        SequenceRow{"function_on_second_operand", "9 + 1 6 √X =", "13"},
        SequenceRow{"sine_in_degrees", "3 0 sin(x)", "0.5"},
        SequenceRow{"tangent_in_degrees", "4 5 tan(x)", "1"},
        SequenceRow{"factorial", "5 !", "120"},
        SequenceRow{"backspace_once", "1 2 3 ←", "12"},
        SequenceRow{"backspace_twice", "1 2 3 ← ←", "1"}),
    RowName());

// The display shows the value of the typed text, so "1 . 0" still shows 1, yet the zero is stored
// and a following 5 gives 1.05. A point alone doesn't count as a second operand: "2 + . =" uses
// the first one again and gives 4. Angles above 360 are reduced, so 390 behaves as 30. Factorials
// are refused from 170 on, although 170! would still fit a double.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, KeySequence,
    ::testing::Values(
        SequenceRow{"typed_point_and_zero_not_shown", "1 . 0", "1"},
        SequenceRow{"fraction_after_zero", "1 . 0 5", "1.05"},
        SequenceRow{"second_point_ignored", ". . 5", "0.5"},
        SequenceRow{"factorial_of_zero", "0 !", "1"},
        SequenceRow{"factorial_of_fraction", "2 . 5 !", "2.5", {kFractionFactorial}},
        SequenceRow{"factorial_of_170", "1 7 0 !", "170", {kOutOfRange}},
        SequenceRow{"tangent_of_90", "9 0 tan(x)", "90", {kNoTangent}},
        SequenceRow{"sine_of_390", "3 9 0 sin(x)", "0.5"},
        SequenceRow{"tangent_of_180", "1 8 0 tan(x)", "0"},
        SequenceRow{"division_by_zero", "8 ÷ 0 =", "0", {kDivideByZero}},
        SequenceRow{"point_alone_is_no_second_operand", "2 + . =", "4"},
        SequenceRow{"digit_after_function_starts_afresh", "1 6 √X 5", "5"}),
    RowName());

// In "1 . +/- 5" the sign key rewrites "1." as "-1" and so loses the point, but the point still
// counts as typed; the 5 therefore gives -15. A second operator before any second operand only
// replaces the first: "2 + × 3 =" is 6. The exact zeros and halves matter, because plain floating
// point sines and cosines would leave tiny remainders. A square is refused from 1E150 and a cube
// from 1E100, before the result could overflow.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeySequence,
    ::testing::Values(
        SequenceRow{"start_up_shows_zero", "", "0"},
        SequenceRow{"sign_keeps_point_blocked", "1 . +/- 5", "-15"},
        SequenceRow{"sign_of_second_operand", "2 + 3 +/- =", "-1"},
        SequenceRow{"clear_entry_after_operator_drops_first", "2 + CE 3 =", "3"},
        SequenceRow{"clear_entry_of_second_operand", "2 + 3 CE 4 =", "6"},
        SequenceRow{"clear_entry_while_typing_first", "1 2 CE 3", "3"},
        SequenceRow{"clear_drops_operation", "2 + 3 C =", "0"},
        SequenceRow{"operator_replaces_operator", "2 + × 3 =", "6"},
        SequenceRow{"repeated_multiplication", "2 × 3 = =", "18"},
        SequenceRow{"equals_without_operator", "5 = + 1 =", "6"},
        SequenceRow{"pi", "π", "3.14159265358979"},
        SequenceRow{"pi_as_second_operand", "2 + π =", "5.14159265358979"},
        SequenceRow{"sine_of_negative_angle", "3 0 +/- sin(x)", "-0.5"},
        SequenceRow{"cosine_below_minus_360_unreduced", "4 0 0 +/- cos(x)", "0.766044443118978"},
        SequenceRow{"cosine_of_60", "6 0 cos(x)", "0.5"},
        SequenceRow{"cosine_of_90_exact", "9 0 cos(x)", "0"},
        SequenceRow{"sine_of_180_exact", "1 8 0 sin(x)", "0"},
        SequenceRow{"sine_fourth_quadrant", "3 0 0 sin(x)", "-0.866025403784439"},
        SequenceRow{"cosine_third_quadrant", "2 1 0 cos(x)", "-0.866025403784439"},
        SequenceRow{"tangent_second_quadrant", "1 3 5 tan(x)", "-1"},
        SequenceRow{"tangent_of_270", "2 7 0 tan(x)", "270", {kNoTangent}},
        SequenceRow{"tangent_of_450_reduces_to_90", "4 5 0 tan(x)", "450", {kNoTangent}},
        SequenceRow{"refused_tangent_still_ends_entry", "9 0 tan(x) 5", "5", {kNoTangent}},
        SequenceRow{"factorial_of_20", "2 0 !", "2.43290200817664E18"},
        SequenceRow{"factorial_of_169", "1 6 9 !", "4.26906800900471E304"},
        SequenceRow{"factorial_of_negative", "1 +/- !", "-1", {kOutOfRange}},
        SequenceRow{"root_of_negative", "1 6 +/- √X", "-16", {kNegativeRoot}},
        SequenceRow{"reciprocal", "4 1/x", "0.25"},
        SequenceRow{"reciprocal_of_zero", "0 1/x", "0", {kZeroReciprocal}},
        SequenceRow{"square", "3 x^2", "9"},
        SequenceRow{"cube_of_negative", "2 +/- x^3", "-8"},
        SequenceRow{"square_below_limit", "1" + zeros(149) + "x^2", "1E298"},
        SequenceRow{"square_at_limit", "1" + zeros(150) + "x^2", "1E150", {kOutOfRange}},
        SequenceRow{"cube_at_limit", "1" + zeros(100) + "x^3", "1E100", {kOutOfRange}}),
    RowName());

// A refused calculation and a failed conversion differ within a chain. In "8 ÷ 0 + 2 =" the
// division is refused but the plus still takes effect on the 8, giving 10. When 1E150 × 1E200
// overflows, the plus doesn't take effect, and the display ends at 2 rather than 1E150. Pi brings
// its own point without counting as a typed one, so a point key after it makes unreadable text.
// Backspace on "1E-5" leaves "1E-", which is reported while the display stays.
INSTANTIATE_TEST_SUITE_P(
    Faults, KeySequence,
    ::testing::Values(
        SequenceRow{"point_after_pi_makes_two_points", "π .", "3.14159265358979",
                    {not_valid(kPiText + ".")}},
        SequenceRow{"typed_number_beyond_double", "1" + zeros(309), "1E308", {kOverflow}},
        SequenceRow{"product_beyond_double", "1" + zeros(200) + "× 1" + zeros(200) + "=", "1E200",
                    {kOverflow}},
        SequenceRow{"reciprocal_beyond_double", "." + zeros(323) + "5 1/x",
                    "4.94065645841247E-324", {kOverflow}},
        SequenceRow{"refusal_in_chain_lets_operator_act", "8 ÷ 0 + 2 =", "10", {kDivideByZero}},
        SequenceRow{"overflow_in_chain_stops_operator", "1" + zeros(150) + "× 1" + zeros(200) +
                    "+ 2 =", "2", {kOverflow}},
        SequenceRow{"backspace_into_dangling_exponent", "1 0 0 0 0 0 1/x ←", "1E-5",
                    {not_valid("1E-")}}),
    RowName());

// The two short texts backspace would otherwise leave unreadable or out of step.
INSTANTIATE_TEST_SUITE_P(
    Backspace, KeySequence,
    ::testing::Values(
        SequenceRow{"single_digit_result_becomes_zero", "2 + 3 = ←", "0"},
        SequenceRow{"zeroed_result_is_usable", "2 + 3 = ← + 4 =", "4"},
        SequenceRow{"two_character_negative_becomes_zero", "5 +/- ←", "0"},
        SequenceRow{"down_to_zero", "1 2 3 ← ← ←", "0"},
        SequenceRow{"removed_point_stays_typed", "1 . 5 ← 7", "1.7"},
        SequenceRow{"ignored_while_second_operand_typed", "2 + 3 ←", "3"}),
    RowName());

// Expects the stored operand texts, which can differ from the display: a typed 5 is stored as "05"
// but shown as 5.
struct TextRow {
  const char* name;
  const char* keys;
  std::string first_text;
  std::string second_text;
};

class OperandTexts : public ::testing::TestWithParam<TextRow> {};

TEST_P(OperandTexts, MatchTable) {
  const Outcome outcome = press_keys(GetParam().keys);
  EXPECT_EQ(outcome.first_text, GetParam().first_text);
  EXPECT_EQ(outcome.second_text, GetParam().second_text);
}

// Typing appends to the initial "0", so leading zeros stay in the text until a result, a function
// or the sign key replaces it. After equals the second text is "0", not empty. A function on the
// second operand also leaves "0" there, although the function's result is still used: "9 + 1 6 √X
// =" gives 13.
INSTANTIATE_TEST_SUITE_P(
    Rows, OperandTexts,
    ::testing::Values(TextRow{"start_up", "", "0", ""},
                      TextRow{"leading_zero_kept", "5", "05", ""},
                      TextRow{"result_as_general_format", "1 ÷ 3 =", "0.333333333333333", "0"},
                      TextRow{"pi_text", "π", kPiText, ""},
                      TextRow{"pi_for_second_operand", "2 + π", "02", kPiText},
                      TextRow{"function_result_replaces_first", "1 6 √X", "4", ""},
                      TextRow{"function_on_second_leaves_first", "9 + 1 6 √X", "09", "0"},
                      TextRow{"sign_rewrites_text", "1 . +/-", "-1", ""},
                      TextRow{"backspace_of_short_result", "2 + 3 = ←", "0", "0"},
                      TextRow{"backspace_of_short_negative", "5 +/- ←", "0", ""}),
    RowName());

// Redrawing after "4 ." must show a plain 4, because the display is built from the value and a
// trailing point has no effect on it.
TEST(Redisplay, RedrawsFromShownValue) {
  Calculator calculator;
  calculator.press(Key::Digit4);
  calculator.press(Key::Point);
  calculator.redisplay();
  EXPECT_EQ(calculator.display(), shown("4"));
}

}  // namespace
}  // namespace sumdesk
