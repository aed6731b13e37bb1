/*
 * Drives the calculator core without a window. Text goes in through set_text, press reads it and
 * returns an Outcome that tells the host what to do, and the two result labels are read back
 * separately. The table-driven press tests first fill both labels with known values, then press
 * one button and check the outcome, both labels and all three boxes. Smaller fixtures cover reset,
 * which needs load and tick beforehand to have a date strip to keep, and the menu commands. Time
 * comes from a hand-set clock, so the expected date texts are fixed.
 */
#include "fake_clock.h"

#include "twinsum/core/calculator.h"
#include "twinsum/core/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using twinsum::Action;
using twinsum::Calculator;
using twinsum::Field;
using twinsum::Outcome;
namespace messages = twinsum::messages;

using Kind = Outcome::Kind;

// Every row starts from a calculator whose two result labels already show "2" and "1",
// so a row also proves which label its button writes and which it leaves alone.
struct PressRow {
    // Becomes part of the test's name, so it must be unique within its suite and hold nothing but
    // letters, digits and underscores.
    const char* name;
    const char* first;
    const char* second;
    const char* single;
    Action action;
    // Expected two-number label after the press; "2" here means the button must not have touched
    // it.
    const char* result;
    const char* single_result;
    // ReportThenEnd is expected for a zero divisor, plain Report for a range or root error.
    Kind kind;
    const char* message;
};

// Row for a two-number button that succeeds. The single box stays empty, and the expected "1" is
// what the priming square left in the other label.
PressRow shows(const char* name, const char* first, const char* second, Action action,
               const char* result) {
    return {name, first, second, "", action, result, "1", Kind::Nothing, ""};
}

// The mirror image for one-number buttons: the two-number label must still show the "2" from the
// priming sum.
PressRow shows_single(const char* name, const char* single, Action action, const char* result) {
    return {name, "", "", single, action, "2", result, Kind::Nothing, ""};
}

class PressTest : public ::testing::TestWithParam<PressRow> {
  protected:
    // Declared before calc_, which keeps using the clock after construction, so the clock is built
    // first and destroyed last.
    twinsum_test::FakeClock clock_;
    Calculator calc_{clock_};
};

TEST_P(PressTest, WritesResultOrReports) {
    const PressRow& row = GetParam();
    // Priming: 1 + 1 puts "2" in one label and 1 squared puts "1" in the other. The two differ so
    // that a result written to the wrong label shows up. ASSERT stops here because without them
    // the checks for an untouched label would prove nothing.
    calc_.set_text(Field::First, "1");
    calc_.set_text(Field::Second, "1");
    ASSERT_EQ(calc_.press(Action::Add), Outcome{});
    calc_.set_text(Field::Single, "1");
    ASSERT_EQ(calc_.press(Action::Square), Outcome{});

    // All three boxes are overwritten, even with empty text. If the priming "1" stayed in the
    // second box, divide_by_empty would compute 3 / 1 instead of meeting a zero divisor.
    calc_.set_text(Field::First, row.first);
    calc_.set_text(Field::Second, row.second);
    calc_.set_text(Field::Single, row.single);
    const Outcome outcome = calc_.press(row.action);

    // The outer parentheses keep the macro from splitting the braces at their comma.
    EXPECT_EQ(outcome, (Outcome{row.kind, row.message}));
    EXPECT_EQ(calc_.result(), row.result);
    EXPECT_EQ(calc_.single_result(), row.single_result);
    // Buttons read the boxes; they never rewrite what the user typed.
    EXPECT_EQ(calc_.text(Field::First), row.first);
    EXPECT_EQ(calc_.text(Field::Second), row.second);
    EXPECT_EQ(calc_.text(Field::Single), row.single);
}

// "12abc" reads as 12 and an empty box as 0, so their sum is 12. In doubles 0.1 + 0.2 is
// 0.30000000000000004, which fifteen digits show as 0.3. A zero divisor, whether from "", "abc" or
// "-0", leaves the old "2" standing and ends the program, while a range error empties the label
// and merely reports. Infinity minus infinity is not a number rather than infinite, so the range
// check has to catch both.
INSTANTIATE_TEST_SUITE_P(
    TwoNumbers, PressTest,
    ::testing::Values(shows("seven_divided_by_two", "7", "2", Action::Divide, "3.5"),
                      shows("seven_minus_two", "7", "2", Action::Subtract, "5"),
                      shows("seven_times_two", "7", "2", Action::Multiply, "14"),
                      shows("trailing_letters_and_empty_second", "12abc", "", Action::Add, "12"),
                      shows("decimal_noise_hidden", "0.1", "0.2", Action::Add, "0.3"),
                      shows("blanks_inside_number", "1 000", "1", Action::Add, "1001"),
                      shows("exponent_input", "1.5e3", "2", Action::Multiply, "3000"),
                      shows("negative_result", "2", "7", Action::Subtract, "-5"),
                      shows("zero_divided", "0", "5", Action::Divide, "0"),
                      shows("one_third", "1", "3", Action::Divide, "0.333333333333333"),
                      PressRow{"divide_by_empty", "3", "", "", Action::Divide, "2", "1",
                               Kind::ReportThenEnd, messages::kZeroDivisor},
                      PressRow{"divide_by_text", "3", "abc", "", Action::Divide, "2", "1",
                               Kind::ReportThenEnd, messages::kZeroDivisor},
                      PressRow{"divide_by_negative_zero", "3", "-0", "", Action::Divide, "2", "1",
                               Kind::ReportThenEnd, messages::kZeroDivisor},
                      PressRow{"product_beyond_range", "1E200", "1E200", "", Action::Multiply, "",
                               "1", Kind::Report, messages::kOutOfRange},
                      PressRow{"input_beyond_range", "1e400", "1", "", Action::Add, "", "1",
                               Kind::Report, messages::kOutOfRange},
                      PressRow{"infinite_inputs_cancel", "1e400", "1e400", "", Action::Subtract, "",
                               "1", Kind::Report, messages::kOutOfRange}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

// Angles are in degrees. Ninety degrees has no exact value in radians, so its cosine is about
// 6E-17 and its tangent large but finite; neither is rounded away or reported. The root of two is
// 1.41421356237310 at fifteen digits, and the final zero is dropped. 1e-320 is tiny but not zero:
// its reciprocal, 1e320, passes the largest double (about 1.8e308), so it is a range error that
// empties the label, not a zero divisor that keeps the "1" and ends the program.
INSTANTIATE_TEST_SUITE_P(
    OneNumber, PressTest,
    ::testing::Values(
        shows_single("sine_of_thirty", "30", Action::Sine, "0.5"),
        shows_single("sine_of_minus_thirty", "-30", Action::Sine, "-0.5"),
        shows_single("cosine_of_ninety_not_zero", "90", Action::Cosine, "6.12323399573677E-17"),
        shows_single("cosine_of_sixty", "60", Action::Cosine, "0.5"),
        shows_single("tangent_of_forty_five", "45", Action::Tangent, "1"),
        shows_single("tangent_of_ninety_is_large", "90", Action::Tangent, "1.63312393531954E+16"),
        shows_single("square_of_twelve", "12", Action::Square, "144"),
        shows_single("square_of_negative", "-1.5", Action::Square, "2.25"),
        shows_single("root_of_sixteen", "16", Action::SquareRoot, "4"),
        shows_single("root_of_two", "2", Action::SquareRoot, "1.4142135623731"),
        shows_single("root_of_negative_zero", "-0", Action::SquareRoot, "0"),
        shows_single("reciprocal_of_four", "4", Action::Reciprocal, "0.25"),
        shows_single("reciprocal_of_negative", "-8", Action::Reciprocal, "-0.125"),
        PressRow{"root_of_negative", "", "", "-4", Action::SquareRoot, "2", "", Kind::Report,
                 messages::kNegativeRoot},
        PressRow{"square_beyond_range", "", "", "1E200", Action::Square, "2", "", Kind::Report,
                 messages::kOutOfRange},
        PressRow{"sine_of_unreadably_large", "", "", "1e999", Action::Sine, "2", "", Kind::Report,
                 messages::kOutOfRange},
        PressRow{"reciprocal_of_zero", "", "", "0", Action::Reciprocal, "2", "1",
                 Kind::ReportThenEnd, messages::kZeroDivisor},
        PressRow{"reciprocal_of_empty", "", "", "", Action::Reciprocal, "2", "1",
                 Kind::ReportThenEnd, messages::kZeroDivisor},
        PressRow{"reciprocal_of_tiny_beyond_range", "", "", "1e-320", Action::Reciprocal, "2", "",
                 Kind::Report, messages::kOutOfRange}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

class CommandTest : public ::testing::Test {
  protected:
    twinsum_test::FakeClock clock_;
    Calculator calc_{clock_};
};

// Both results are asserted before the reset, so that finding them empty afterwards is proof of
// the reset and not of a press that failed.
TEST_F(CommandTest, ResetEmptiesBoxesAndResultsButKeepsDateStrip) {
    // load fills in the date and tick the time; both must run first, or the strip would have
    // nothing for the reset to keep.
    calc_.load();
    calc_.tick();
    calc_.set_text(Field::First, "7");
    calc_.set_text(Field::Second, "2");
    calc_.set_text(Field::Single, "16");
    calc_.press(Action::Divide);
    calc_.press(Action::SquareRoot);
    ASSERT_EQ(calc_.result(), "3.5");
    ASSERT_EQ(calc_.single_result(), "4");

    EXPECT_EQ(calc_.press(Action::Reset), Outcome{});

    for (Field f : {Field::First, Field::Second, Field::Single})
        EXPECT_EQ(calc_.text(f), "");
    EXPECT_EQ(calc_.result(), "");
    EXPECT_EQ(calc_.single_result(), "");
    // The clock's default moment, 22 November 2005, is a Tuesday, which is 3 when Sunday counts as
    // 1.
    EXPECT_EQ(calc_.year_text(), "2005");
    EXPECT_EQ(calc_.weekday_text(), "3");
    EXPECT_EQ(calc_.time_text(), "14:05:09");
}

struct CommandRow {
    const char* name;
    Action action;
    Kind kind;
    const char* message;
};

class MenuCommandTest : public ::testing::TestWithParam<CommandRow> {
  protected:
    twinsum_test::FakeClock clock_;
    Calculator calc_{clock_};
};

// A menu command answers with an Outcome and leaves the acting to the host. The "7" typed
// beforehand shows that the command does not clear the box as a reset would.
TEST_P(MenuCommandTest, AsksHost) {
    const CommandRow& row = GetParam();
    calc_.set_text(Field::First, "7");
    EXPECT_EQ(calc_.press(row.action), (Outcome{row.kind, row.message}));
    EXPECT_EQ(calc_.text(Field::First), "7");
}

// Exit ends with no message, help asks for nothing, and about reports without ending.
INSTANTIATE_TEST_SUITE_P(
    Commands, MenuCommandTest,
    ::testing::Values(CommandRow{"exit_ends_at_once", Action::Exit, Kind::End, ""},
                      CommandRow{"help_does_nothing", Action::Help, Kind::Nothing, ""},
                      CommandRow{"about_reports_authors", Action::About, Kind::Report,
                                 messages::kAbout}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

} // namespace
