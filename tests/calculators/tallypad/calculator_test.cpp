// tallypad's state machine driven by key sequences, one row per case.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/calculator.h"

namespace tallypad {
namespace {

// Names each generated test after its row.
struct RowName {
  // The row's name becomes the suffix of the test name, so two rows in one instantiation must not
  // share it; the same name under another instantiation prefix is allowed.
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

// Translates the captions used in the rows into keys. An unknown caption throws, which GoogleTest
// reports as a failure, so a typing error in a row cannot pass as a key that was skipped.
Key key_named(const std::string& caption) {
  // Built on the first call and then shared by all later ones; being const, it carries no state
  // from one case to the next.
  static const std::map<std::string, Key> keys = {
      {"0", Key::Digit0}, {"1", Key::Digit1}, {"2", Key::Digit2}, {"3", Key::Digit3},
      {"4", Key::Digit4}, {"5", Key::Digit5}, {"6", Key::Digit6}, {"7", Key::Digit7},
      {"8", Key::Digit8}, {"9", Key::Digit9}, {".", Key::Point}, {"+/-", Key::Sign},
      {"+", Key::Add}, {"-", Key::Subtract}, {"*", Key::Multiply}, {"/", Key::Divide},
      {"=", Key::Equals}, {"Sqrt", Key::SquareRoot}, {"Sqr", Key::Square},
      {"%", Key::Percent}, {"1/x", Key::Reciprocal}, {"Ln", Key::NaturalLog},
      {"Sin", Key::Sine}, {"Cos", Key::Cosine}, {"MC", Key::MemoryClear},
      {"MR", Key::MemoryRecall}, {"MS", Key::MemoryStore}, {"M+", Key::MemoryAdd},
      {"Backspace", Key::Backspace}, {"CE", Key::ClearEntry}, {"C", Key::Clear},
      {"Copy", Key::Copy}, {"Paste", Key::Paste}, {"Group", Key::GroupDigits}};
  const auto found = keys.find(caption);
  if (found == keys.end()) throw std::invalid_argument("no key " + caption);
  return found->second;
}

// What can be observed once the last key is pressed. The display and the mark are final states,
// while the faults cover the whole sequence.
struct Outcome {
  std::string display;
  // Kept in the order of the presses, since a sequence carries on after a fault.
  std::vector<std::string> faults;
  bool memory_marked = false;
};

// Presses the blank-separated keys on a fresh calculator.
Outcome press_keys(const std::string& keys) {
  // A new calculator for each call, so pending operations, memory and the sign toggle cannot leak
  // between rows.
  Calculator calculator;
  Outcome result;
  std::istringstream words(keys);
  // Extraction skips runs of blanks, so the extra spaces from zeros() do no harm and an empty
  // string presses nothing, which leaves the start-up display.
  for (std::string word; words >> word;) {
    // A press yields a fault only when something went wrong. The loop does not stop there, which
    // lets rows test recovery.
    if (auto fault = calculator.press(key_named(word))) result.faults.push_back(fault->message);
  }
  result.display = calculator.display();
  result.memory_marked = calculator.memory_marked();
  return result;
}

// n presses of the "0" key, for numbers beyond the 64-bit float range.
std::string zeros(int n) {
  // Starts and ends with blanks so that it can sit between captions: "1" + zeros(2) + "Sqr"
  // becomes "1 0 0 Sqr".
  std::string keys;
  for (int i = 0; i < n; ++i) keys += " 0";
  return keys + " ";
}

const std::string kOverflow = "Floating point overflow.";
// Quotes the display exactly as it stood, including its trailing point; for an empty display the
// message starts with two adjacent quotes.
std::string not_valid(const std::string& text) {
  return "'" + text + "' is not a valid floating point value.";
}

struct SequenceRow {
  const char* name;
  std::string keys;
  std::string display;
  // A row that leaves this out still checks something: that no key raised a fault.
  std::vector<std::string> faults = {};
};

class KeySequence : public ::testing::TestWithParam<SequenceRow> {};

// Both checks are non-fatal, so one run shows a wrong display and wrong faults together.
TEST_P(KeySequence, EndsWithDisplay) {
  const SequenceRow& row = GetParam();
  const Outcome result = press_keys(row.keys);
  EXPECT_EQ(result.display, row.display);
  EXPECT_EQ(result.faults, row.faults);
}

// Equals keeps the operation and second operand: 2 + 3 gives 5, and the next = adds 3 again for 8.
// A second operator replaces the pending one without working it out, so 2 * 3 + 4 = is 3 + 4 = 7.
// C resets the display but neither the pending operation nor the fraction mode, which is why 1 . 5
// C 7 ends at 0.7.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, KeySequence,
    ::testing::Values(
        SequenceRow{"digits_point_digit", "5 . 2", "5.2"},
        SequenceRow{"equals_once", "2 + 3 =", "5."},
        SequenceRow{"equals_twice_repeats_operation", "2 + 3 = =", "8."},
        SequenceRow{"equals_three_times", "2 + 3 = = =", "11."},
        SequenceRow{"subtract", "2 - 3 =", "-1."},
        SequenceRow{"subtract_repeated", "2 - 3 = =", "-4."},
        SequenceRow{"digit_after_equals_abandons_operation", "2 + 3 = 4 =", "4."},
        SequenceRow{"operator_after_equals_continues", "2 + 3 = + 1 =", "6."},
        SequenceRow{"typed_number_is_second_operand_too", "5 + =", "10."},
        SequenceRow{"operator_replaces_pending_operation", "2 * 3 + 4 =", "7."},
        SequenceRow{"clear_keeps_fraction_mode", "1 . 5 C 7", "0.7"},
        SequenceRow{"clear_keeps_pending_operation", "5 + C 3 =", "8."},
        SequenceRow{"division_by_zero_shows_zero", "8 / 0 =", "0."}),
    RowName());

// Percent multiplies by 100. The sign key is a toggle that outlives the number: after 5 +/- it is
// set, so the first press on 3 clears it and leaves 3, and only the next gives -3. M+ shows 7 + 2
// = 9 but leaves 7 in memory. The root of two at fifteen digits is 1.41421356237310, whose last
// zero is dropped.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, KeySequence,
    ::testing::Values(
        SequenceRow{"zero_at_start_up", "0", "0."},
        SequenceRow{"reciprocal", "2 1/x", "0.5"},
        SequenceRow{"root_of_negative_shows_zero", "9 +/- Sqrt", "0."},
        SequenceRow{"root_of_two", "2 Sqrt", "1.4142135623731"},
        SequenceRow{"natural_log", "1 0 0 Ln", "4.60517018598809"},
        SequenceRow{"percent", "5 %", "500."},
        SequenceRow{"backspace_once", "1 2 3 Backspace", "12."},
        SequenceRow{"backspace_twice", "1 2 3 Backspace Backspace", "1."},
        SequenceRow{"backspace_three_times", "1 2 3 Backspace Backspace Backspace", "0."},
        SequenceRow{"memory_clear_leaves_lone_point", "7 MS MC MR", "."},
        SequenceRow{"memory_add_shows_sum", "7 MS 2 M+", "9."},
        SequenceRow{"memory_add_leaves_memory", "7 MS 2 M+ MR", "7."},
        SequenceRow{"digit_grouping", "1 2 3 4 Group", "1,234.00"},
        SequenceRow{"grouped_text_cannot_be_read", "1 2 3 4 Group +", "1,234.00",
                    {not_valid("1,234.00")}},
        SequenceRow{"sign_once", "5 +/-", "-5."},
        SequenceRow{"sign_twice", "5 +/- +/-", "5."},
        SequenceRow{"sign_toggle_outlives_number", "5 +/- + 3 +/-", "3."},
        SequenceRow{"sign_toggle_third_press_negates", "5 +/- + 3 +/- +/-", "-3."}),
    RowName());

// An operator followed directly by = after an earlier equals reuses the old second operand: 2 + 3
// = gives 5, then * = gives 5 * 3 = 15, not 25. The sign key works on the text, so a negative
// result can become "--2.", which no longer reads as a number. Backspace removes the last digit
// before a closing point, turning "-5." into "-.". Nineteen zeros make 1E19, above two to the 63rd
// (about 9.2E18), where sine and cosine both show zero.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeySequence,
    ::testing::Values(
        SequenceRow{"start_up_display", "", "0."},
        SequenceRow{"function_cancels_pending_operation", "2 + 9 Sqrt =", "3."},
        SequenceRow{"point_after_operator_has_no_lasting_effect", "2 + . 5", "5."},
        SequenceRow{"equals_without_operator_does_nothing", "5 =", "5."},
        SequenceRow{"equals_right_after_operator_at_start_up", "+ =", "0."},
        SequenceRow{"equals_after_operator_following_equals", "2 + 3 = * =", "15."},
        SequenceRow{"third_in_extended_precision", "1 / 3 =", "0.333333333333333"},
        SequenceRow{"square", "1 2 Sqr", "144."},
        SequenceRow{"sine_in_radians", "2 Sin", "0.909297426825682"},
        SequenceRow{"cosine_of_zero", "0 Cos", "1."},
        SequenceRow{"sine_beyond_two_to_63_is_zero", "1" + zeros(19) + "Sin", "0."},
        SequenceRow{"cosine_beyond_two_to_63_is_zero", "1" + zeros(19) + "Cos", "0."},
        SequenceRow{"log_of_zero_shows_zero", "Ln", "0."},
        SequenceRow{"log_of_negative_shows_zero", "2 +/- Ln", "0."},
        SequenceRow{"reciprocal_of_zero_shows_zero", "0 1/x", "0."},
        SequenceRow{"function_result_in_scientific_form", "1 0 0 0 0 0 1/x", "1E-5."},
        SequenceRow{"backspace_keeps_fraction_mode", "1 . 5 Backspace 7", "1.7"},
        SequenceRow{"backspace_inside_fraction", "1 2 . 5 3 Backspace", "12.5"},
        SequenceRow{"backspace_leaves_minus_point", "5 +/- Backspace", "-."},
        SequenceRow{"backspace_on_result", "2 Sqrt Backspace", "1.414213562373"},
        SequenceRow{"backspace_keeps_lone_point", "MC MR Backspace", "."},
        SequenceRow{"backspace_on_empty_display_restarts", "Paste Backspace", "0."},
        SequenceRow{"backspace_on_lone_minus_restarts", "Paste +/- Backspace", "0."},
        SequenceRow{"clear_entry_keeps_pending_operation", "6 * 7 CE 2 =", "12."},
        SequenceRow{"copy_then_paste_restores_text", "1 2 Copy Sqr Paste", "12."},
        SequenceRow{"paste_before_copy_empties_display", "Paste", ""},
        SequenceRow{"paste_changes_no_flags", "5 . Copy 2 Paste 7", "5.7"},
        SequenceRow{"recall_before_store_empties_display", "MR", ""},
        SequenceRow{"empty_display_cannot_be_read", "MR +", "", {not_valid("")}},
        SequenceRow{"memory_add_before_store", "2 M+", "2.", {not_valid("")}},
        SequenceRow{"memory_after_clear_adds_zero", "MC 4 M+", "4."},
        SequenceRow{"second_sign_before_negative_result", "3 - 5 = +/-", "--2."},
        SequenceRow{"two_signs_cannot_be_read", "3 - 5 = +/- +", "--2.", {not_valid("--2.")}},
        SequenceRow{"grouping_only_while_typing", "2 + Group", "2."},
        SequenceRow{"grouping_start_up_display", "Group", "0.00"},
        SequenceRow{"grouping_fraction", "1 2 3 4 . 5 6 7 Group", "1,234.57"},
        SequenceRow{"digit_replaces_grouped_text", "1 2 3 4 Group 5", "5."},
        SequenceRow{"grouping_twice_is_ignored", "1 2 3 4 Group Group", "1,234.00"}),
    RowName());

// Functions are limited to the double range, so squaring 1E200 faults and leaves the display
// alone. Equals can show more: 1.5E200 * 1E200 gives 1.5E400, which overflows only when the next
// key reads it back. 1E600 is shown with a closing point after the exponent, so reading it is
// invalid rather than an overflow. A fault keeps the stored operation: in the last row C puts zero
// on the display and = then adds the old 3.
INSTANTIATE_TEST_SUITE_P(
    Faults, KeySequence,
    ::testing::Values(
        SequenceRow{"square_beyond_double_range", "1" + zeros(200) + "Sqr",
                    "1" + std::string(200, '0') + ".", {kOverflow}},
        SequenceRow{"percent_beyond_double_range", "1" + zeros(307) + "%",
                    "1" + std::string(307, '0') + ".", {kOverflow}},
        SequenceRow{"typed_number_beyond_double_range", "1" + zeros(400) + "+",
                    "1" + std::string(400, '0') + ".", {kOverflow}},
        SequenceRow{"equals_shows_extended_result", "1 5" + zeros(199) + "* 1" + zeros(200) + "=",
                    "1.5E400"},
        SequenceRow{"extended_result_overflows_when_read", "1 5" + zeros(199) + "* 1" + zeros(200) +
                    "= +", "1.5E400", {kOverflow}},
        SequenceRow{"extended_result_with_point_cannot_be_read", "1" + zeros(300) + "* 1" +
                    zeros(300) + "= Sqrt", "1E600.", {not_valid("1E600.")}},
        SequenceRow{"fault_leaves_operation_pending", "2 + 1 2 3 4 Group = C 3 =", "5.",
                    {not_valid("1,234.00")}},
        SequenceRow{"repeated_equals_on_unreadable_display", "2 + 3 = MR =", "",
                    {not_valid("")}},
        SequenceRow{"recovers_after_fault", "2 + 3 = MR = C =", "3.", {not_valid("")}}),
    RowName());

struct MemoryRow {
  const char* name;
  const char* keys;
  // Tells whether the memory mark is on after the last key; the display is not checked in these
  // rows.
  bool marked;
};

class MemoryIndicator : public ::testing::TestWithParam<MemoryRow> {};

TEST_P(MemoryIndicator, ShowsWhileStored) {
  EXPECT_EQ(press_keys(GetParam().keys).memory_marked, GetParam().marked);
}

// The mark follows the act of storing, not the content: MR MS stores an empty text and still turns
// it on. Of the keys tried here only MC turns it off; M+, C and MR leave it.
INSTANTIATE_TEST_SUITE_P(
    Rows, MemoryIndicator,
    ::testing::Values(MemoryRow{"empty_at_start_up", "", false},
                      MemoryRow{"store_marks", "7 MS", true},
                      MemoryRow{"store_of_empty_text_marks", "MR MS", true},
                      MemoryRow{"clear_unmarks", "7 MS MC", false},
                      MemoryRow{"add_keeps_mark", "7 MS 2 M+", true},
                      MemoryRow{"recall_keeps_mark", "7 MS C MR", true}),
    RowName());

}  // namespace
}  // namespace tallypad
