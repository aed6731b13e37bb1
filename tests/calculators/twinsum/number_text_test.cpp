/*
 * Tests the two conversions between text and numbers. val reads the longest leading number from
 * typed text, giving 0 where there is none and infinity where it is too large. number_to_text goes
 * the other way, with at most fifteen significant digits. Each has a table of rows run through a
 * single check.
 */
#include "twinsum/core/number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using twinsum::number_to_text;
using twinsum::val;

constexpr double kInf = std::numeric_limits<double>::infinity();

struct ValRow {
    const char* name;
    std::string text;
    double expected;
};

class ValTest : public ::testing::TestWithParam<ValRow> {};

TEST_P(ValTest, ReadsLeadingNumber) {
    const ValRow& row = GetParam();
    // The comparison is exact, with no tolerance, so val must give the double nearest to the text.
    // Infinity equals itself and passes too.
    EXPECT_EQ(val(row.text), row.expected) << "text: \"" << row.text << "\"";
}

// Blanks, tabs and newlines are skipped even between digits, so "1 2 3" is 123. An exponent
// without digits is ignored: "1e+x" is 1. Range depends on mantissa and exponent together:
// 0.001e310 is 1e307 and fits though 1e310 would not, 100e-402 is 1e-400 and becomes 0, and 0e999
// stays 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, ValTest,
    ::testing::Values(
        ValRow{"empty", "", 0.0}, ValRow{"letters", "abc", 0.0},
        ValRow{"number_then_letters", "12abc", 12.0}, ValRow{"leading_blanks", "   7", 7.0},
        ValRow{"blanks_between_digits", "1 2 3", 123.0}, ValRow{"tab_and_newline", "\t4\n2", 42.0},
        ValRow{"decimal", "3.5", 3.5}, ValRow{"leading_point", ".5", 0.5},
        ValRow{"trailing_point", "5.", 5.0}, ValRow{"negative", "-2.25", -2.25},
        ValRow{"plus_sign", "+4", 4.0}, ValRow{"blank_after_sign", "- 5", -5.0},
        ValRow{"exponent", "1e3", 1000.0}, ValRow{"exponent_upper_negative", "2.5E-1", 0.25},
        ValRow{"exponent_without_digits", "1e", 1.0}, ValRow{"exponent_sign_only", "1e+x", 1.0},
        ValRow{"second_point_stops", "1.2.3", 1.2}, ValRow{"comma_stops", "1,5", 1.0},
        ValRow{"lone_sign", "-", 0.0}, ValRow{"lone_point", ".", 0.0},
        ValRow{"hex_prefix_not_read", "0x10", 0.0},
        ValRow{"full_width_digit_not_read", "\xef\xbc\x95", 0.0},
        ValRow{"beyond_double", "1e400", kInf}, ValRow{"beyond_double_negative", "-1e400", -kInf},
        ValRow{"below_double", "1e-400", 0.0}, ValRow{"subnormal", "1e-310", 1e-310},
        ValRow{"huge_exponent_digits", "1e99999999999999999999", kInf},
        ValRow{"small_mantissa_big_exponent", "0.001e310", 1e307},
        ValRow{"big_mantissa_small_exponent", "100e-402", 0.0},
        ValRow{"zero_mantissa_big_exponent", "0e999", 0.0},
        ValRow{"many_digits", "123456789012345678901234567890", 1.2345678901234568e29}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

struct TextRow {
    const char* name;
    double value;
    const char* expected;
};

class NumberToTextTest : public ::testing::TestWithParam<TextRow> {};

TEST_P(NumberToTextTest, ShowsFifteenSignificantDigits) {
    EXPECT_EQ(number_to_text(GetParam().value), GetParam().expected);
}

// Plain notation reaches fifteen digits before the point: 1e14 is written out, 1e15 becomes
// "1E+15". On the small side 0.0001 is plain and 0.00001 becomes "1E-05", with at least two
// exponent digits. The sixteen digits of 1234567890123456 are rounded to fifteen, so they end in
// 346. Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Values, NumberToTextTest,
    ::testing::Values(
        TextRow{"whole", 5.0, "5"}, TextRow{"half", 3.5, "3.5"}, TextRow{"negative", -2.5, "-2.5"},
        TextRow{"zero", 0.0, "0"}, TextRow{"negative_zero", -0.0, "0"},
        TextRow{"one_third", 1.0 / 3.0, "0.333333333333333"},
        TextRow{"two_thirds_rounds_up", 2.0 / 3.0, "0.666666666666667"},
        TextRow{"fifteen_digits", 123456789012345.0, "123456789012345"},
        TextRow{"sixteen_digits", 1234567890123456.0, "1.23456789012346E+15"},
        TextRow{"ten_to_fourteen", 1e14, "100000000000000"},
        TextRow{"ten_to_fifteen", 1e15, "1E+15"}, TextRow{"ten_thousandth", 0.0001, "0.0001"},
        TextRow{"hundred_thousandth", 0.00001, "1E-05"},
        TextRow{"cosine_of_ninety", 6.123233995736766e-17, "6.12323399573677E-17"},
        TextRow{"binary_sum_noise_hidden", 0.1 + 0.2, "0.3"}, TextRow{"large", 1e300, "1E+300"},
        TextRow{"tiny_negative", -1e-300, "-1E-300"}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

} // namespace
