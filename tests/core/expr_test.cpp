/*
 * Checks the integer evaluator, the test for integer text, the conversion back to text and the
 * condition evaluator, largely through tables. The inputs are in compiled form, with single bytes
 * for parentheses, comparisons and connectives. Numbers take one of two paths: digits with at most
 * one sign are read exactly, while other expressions are worked out in single precision.
 * Comparisons read their operands the same way, so both paths show up in the condition results
 * too.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "script/expr.h"
#include "script/result.h"

using namespace vyr;

namespace {

// 0x8F and 0x90 are the parenthesis marks the compiler makes from "(" and ")".
std::string P(std::string s) {
    // Swaps one byte for one, so lengths and positions stay the same.
    for (char& c : s) {
        if (c == '(') c = '\x8F';
        else if (c == ')') c = '\x90';
    }
    return s;
}

struct IntRow {
    const char* name;
    std::string text;
    // Returned when the text is no expression. Rows often pick a value unlike the computed one, so
    // the two can be told apart: "5/0" with default 9 must give 0.
    int def;
    int want;
};

class EvalInt : public ::testing::TestWithParam<IntRow> {};

TEST_P(EvalInt, Evaluates) {
    const IntRow& r = GetParam();
    EXPECT_EQ(eval_int(r.text, r.def), r.want) << r.name;
}

// In "7/2*2" the product comes first, so 7/4 is 1.75 and is cut to 1. "7/2+7/2" adds 3.5 twice and
// gives 7, as fractions are cut only at the end. Digits after a closing mark extend the number:
// (1+2)4 reads as 34. A float holds 24 significant bits, so 16777217+0 rounds to 16777216.
INSTANTIATE_TEST_SUITE_P(
    Table, EvalInt,
    ::testing::Values(
        IntRow{"empty_gives_default", "", 1, 1}, IntRow{"plain", "12", 0, 12},
        IntRow{"mul_before_add", "2+3*4", 0, 14}, IntRow{"sub_left_to_right", "10-2-3", 0, 5},
        IntRow{"unary_minus", "-5", 0, -5}, IntRow{"minus_minus", "3--2", 0, 5},
        IntRow{"mul_negative", "2*-3", 0, -6},
        IntRow{"mul_binds_tighter_than_div", "7/2*2", 0, 1},
        IntRow{"div_left_to_right", "8/2/2", 0, 2},
        IntRow{"halves_kept_until_end", "7/2+7/2", 0, 7}, IntRow{"div_by_zero", "5/0", 9, 0},
        IntRow{"parens_then_mul", P("(1+2)*3"), 0, 9},
        IntRow{"digits_continue_parens", P("(1+2)4"), 0, 34},
        IntRow{"nested_parens", P("((2))*(3+(1))"), 0, 8},
        IntRow{"letters_give_default", "12a", -7, -7}, IntRow{"blank_ignored", "1 + 2", 0, 3},
        IntRow{"single_precision", "16777217+0", 0, 16777216},
        IntRow{"sub_then_add", "10-2+3", 0, 11},
        IntRow{"plus_without_digits", "+5", 0, 5},
        IntRow{"unclosed_paren_ignored", P("2+(3"), 0, 2},
        IntRow{"truncates_toward_zero", "-7/2", 0, -3},
        IntRow{"int_min_text", "-2147483648", 0, INT_MIN},
        IntRow{"wraps_to_low_32_bits", "2147483648+0", 0, INT_MIN},
        IntRow{"beyond_64_bits_is_zero", "99999999999999999999*99999999999", 3, 0},
        IntRow{"stray_close_mark", P("1)"), 4, 4}, IntRow{"dot_is_not_a_digit", "3.5", 6, 6},
        IntRow{"alone_is_exact", "16777217", 0, 16777217},
        IntRow{"signed_alone_is_exact", "-16777217", 0, -16777217},
        IntRow{"plus_alone_is_exact", "+16777217", 0, 16777217},
        IntRow{"blank_makes_arithmetic", " 16777217", 0, 16777216},
        IntRow{"two_signs_make_arithmetic", "+-16777217", 0, -16777216},
        IntRow{"parens_make_arithmetic", P("(16777217)"), 0, 16777216},
        IntRow{"sign_without_digits", "-", 3, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(EvalIntLimits, OverHundredOperandsGivesDefault) {
    std::string hundred = "1";
    // Starts at 1 because the text already holds one operand; 100 operands are the most that are
    // accepted.
    for (int i = 1; i < 100; ++i) hundred += "+1";
    EXPECT_EQ(eval_int(hundred, -1), 100);
    EXPECT_EQ(eval_int(hundred + "+1", -1), -1);
}

TEST(EvalIntLimits, DeepNestingIsBoundedNotACrash) {
    // The marks balance and the value would be 1, so getting 42 shows that a depth limit stepped
    // in before the stack ran out.
    std::string deep(100000, '\x8F');
    deep += "1";
    deep += std::string(100000, '\x90');
    EXPECT_EQ(eval_int(deep, 42), 42);
}

// Stricter than eval_int, which reads "1 + 2" as 3. At least one digit is needed, so signs alone
// do not pass.
TEST(IsIntExpression, Table) {
    EXPECT_TRUE(is_int_expression("12"));
    EXPECT_TRUE(is_int_expression("-1*2/3+4"));
    EXPECT_TRUE(is_int_expression(P("(1)")));
    EXPECT_FALSE(is_int_expression(""));
    EXPECT_FALSE(is_int_expression("+-"));
    EXPECT_FALSE(is_int_expression("1 + 2"));  // a blank makes it text
    EXPECT_FALSE(is_int_expression("1a"));
}

TEST(IntToText, Extremes) {
    EXPECT_EQ(int_to_text(0), "0");
    EXPECT_EQ(int_to_text(-1), "-1");
    // The magnitude of INT_MIN does not fit an int, so a conversion that negates first would
    // overflow.
    EXPECT_EQ(int_to_text(INT_MIN), "-2147483648");
    EXPECT_EQ(int_to_text(INT_MAX), "2147483647");
}

struct CondRow {
    const char* name;
    std::string text;
    // 1 is true and 0 is false; -2 means a limit was passed and -3 a malformed clause.
    int want;  // eval_condition_quiet result
};

class Condition : public ::testing::TestWithParam<CondRow> {};

TEST_P(Condition, Quiet) {
    const CondRow& r = GetParam();
    EXPECT_EQ(eval_condition_quiet(r.text), r.want) << r.name;
}

// 10 < 9 is false as numbers, but 10 < 9a compares texts, where '1' comes before '9'. The
// underscore (95) lies above Z (90) and below z (122), so its row holds only if letters are folded
// to upper case. Literals are split after an escape where the next character could be read as a
// hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, Condition,
    ::testing::Values(
        CondRow{"text_equal_ignores_case", "abc\x04" "ABC", 1},
        CondRow{"numbers_compare_as_numbers", "10\x02" "9", 0},
        CondRow{"mixed_compare_as_text", "10\x02" "9a", 1},
        CondRow{"single_one_is_true", "1", 1}, CondRow{"single_yes_is_false", "yes", 0},
        CondRow{"not_equal", "a\x01" "b", 1}, CondRow{"less_equal", "3\x05" "3", 1},
        CondRow{"greater_equal", "2\x06" "3", 0}, CondRow{"greater", "b\x03" "a", 1},
        CondRow{"expressions_evaluated", "2+2\x04" "4", 1},
        // No precedence: (1 or 0) and 0.
        CondRow{"left_to_right", "1\x09" "0\x08" "0", 0},
        CondRow{"or", "0\x09" "1", 1}, CondRow{"and", "1\x08" "1", 1},
        CondRow{"empty_is_zero", "", 0}, CondRow{"two_operators_malformed", "1\x04" "1\x04" "1", -3},
        CondRow{"underscore_after_letters", "_\x03" "z", 1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ConditionLimits, ClauseAndCountLimits) {
    std::string long_clause(2500, 'a');
    EXPECT_EQ(eval_condition_quiet(long_clause), -2);
    EXPECT_EQ(eval_condition_quiet(std::string(2499, 'a')), 0);
    std::string many = "1";
    // Makes 24 clauses, the most allowed; one more gives -2.
    for (int i = 1; i < 24; ++i) many += "\x08" "1";
    EXPECT_EQ(eval_condition_quiet(many), 1);
    EXPECT_EQ(eval_condition_quiet(many + "\x08" "1"), -2);
    // The limits win over a malformed clause earlier in the text.
    EXPECT_EQ(eval_condition_quiet("1\x04" "1\x04" "1\x08" + long_clause), -2);
}

TEST(ConditionChecked, ReportsProblems) {
    ConditionProblem p;
    EXPECT_FALSE(eval_condition_checked("", p));
    EXPECT_EQ(p, ConditionProblem::Empty);
    EXPECT_FALSE(eval_condition_checked("1\x04" "2\x04" "3", p));
    EXPECT_EQ(p, ConditionProblem::Malformed);
    // The problem still holds Malformed from the call before, so this also shows that success
    // resets it.
    EXPECT_TRUE(eval_condition_checked("1", p));
    EXPECT_EQ(p, ConditionProblem::None);
}

}  // namespace

TEST(EvalIntPrecision, PlainNumbersAreExactAndArithmeticRounds) {
    EXPECT_EQ(eval_int("16777216", 0), 16777216);
    EXPECT_EQ(eval_int("16777217", 0), 16777217);
    EXPECT_EQ(eval_int("123456789", 0), 123456789);
    // This is 2^32 - 1, whose low 32 bits are all set, which reads as -1.
    EXPECT_EQ(eval_int("4294967295", 0), -1);
    EXPECT_EQ(eval_int("-2147483645", 0), -2147483645);
    EXPECT_EQ(eval_int("+7", 0), 7);
    EXPECT_EQ(eval_int("-", 9), 0);  // a lone sign is no plain number: an empty operand
    EXPECT_EQ(eval_int("16777217+0", 0), 16777216);
    EXPECT_EQ(eval_int("16777217 ", 0), 16777216);  // a blank makes it an expression
    // Comparisons read their operands the same way.
    EXPECT_EQ(eval_clause("16777217\x04" "16777216"), 0);
    EXPECT_EQ(eval_clause("16777217\x04" "16777217"), 1);
    // The +0 turns the left side into arithmetic, which rounds it down to 16777216 and makes the
    // two sides equal.
    EXPECT_EQ(eval_clause("16777217+0\x04" "16777216"), 1);
}
