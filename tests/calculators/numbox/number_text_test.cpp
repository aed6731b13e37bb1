/*
 * Checks the three conversions between calculator text and numbers: reading a number out of text,
 * narrowing a double to float, and writing a float as text. Reading and writing have to fit
 * together, because a written result may be read again, even after more digits were appended to
 * it. Comparisons are exact, so a tolerance can't hide a rounding change.
 */
#include "numbox/core/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <optional>
#include <string>

namespace {

using numbox::str;
using numbox::to_single;
using numbox::val;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The expected value is a double: reading doesn't narrow to float, which is the task of the
// separate conversion below.
struct ValRow {
    const char* name;
    std::string text;
    double expected;
};

class ValTest : public ::testing::TestWithParam<ValRow> {};

TEST_P(ValTest, ReadsLeadingNumberSkippingBlanks) {
    EXPECT_EQ(val(GetParam().text), GetParam().expected) << "text: \"" << GetParam().text << "\"";
}

// Blanks are skipped wherever they stand, even inside an exponent: " 1E+20 5" reads as 1E+205.
// Reading stops at the first character that can't continue the number, so "1. 5." gives 1.5 and
// "5-3" gives 5. Text without a usable number gives zero, and 400 nines give infinity instead of
// an error.
INSTANTIATE_TEST_SUITE_P(Texts, ValTest,
                         ::testing::Values(ValRow{"empty", "", 0.0}, ValRow{"letters", "x1", 0.0},
                                           ValRow{"typed_digits", " 1 2 3", 123.0},
                                           ValRow{"typed_negative", "- 1 2", -12.0},
                                           ValRow{"point_then_digit", "0. 5", 0.5},
                                           ValRow{"result_then_digits", " 5. 2 5", 5.25},
                                           ValRow{"result_text", " 0.3333333", 0.3333333},
                                           ValRow{"negative_result_text", "-2.5", -2.5},
                                           ValRow{"exponent_result", " 1.234568E+07", 12345680.0},
                                           ValRow{"appended_to_exponent", " 1E+20 5", 1e205},
                                           ValRow{"second_point_stops", "1. 5.", 1.5},
                                           ValRow{"lone_point", "0.", 0.0},
                                           ValRow{"lone_sign", "-", 0.0}, ValRow{"zero", "0", 0.0},
                                           ValRow{"stray_sign_stops", "5-3", 5.0},
                                           ValRow{"beyond_double", std::string(400, '9'), kInf}),
                         [](const auto& row_info) { return std::string(row_info.param.name); });

// An empty optional stands for a value that has no finite float.
struct SingleRow {
    const char* name;
    double value;
    std::optional<float> expected;
};

class ToSingleTest : public ::testing::TestWithParam<SingleRow> {};

TEST_P(ToSingleTest, RoundsOrRefuses) {
    // Comparing optionals lets the NaN row work: a refusal equals nullopt, whereas a returned NaN
    // would equal nothing.
    EXPECT_EQ(to_single(GetParam().value), GetParam().expected);
}

// The limit lies halfway between FLT_MAX and 2^128. A value just below it rounds down to FLT_MAX
// and is accepted; the halfway value itself would round to infinity and is refused. 16777217 lies
// between two floats and goes to the even one, 16777216. A value too small for a float is no error
// and becomes zero.
INSTANTIATE_TEST_SUITE_P(
    Values, ToSingleTest,
    ::testing::Values(SingleRow{"whole", 3.0, 3.0f}, SingleRow{"tenth", 0.1, 0.1f},
                      SingleRow{"above_float_digits", 16777217.0, 16777216.0f},
                      SingleRow{"largest_float", static_cast<double>(FLT_MAX), FLT_MAX},
                      SingleRow{"just_rounds_to_largest", 0x1.fffffefp+127, FLT_MAX},
                      SingleRow{"halfway_to_infinity", 0x1.ffffffp+127, std::nullopt},
                      SingleRow{"beyond_float", 1e39, std::nullopt},
                      SingleRow{"beyond_float_negative", -1e39, std::nullopt},
                      SingleRow{"infinity", kInf, std::nullopt},
                      SingleRow{"not_a_number", std::numeric_limits<double>::quiet_NaN(),
                                std::nullopt},
                      SingleRow{"underflows_to_zero", 1e-50, 0.0f}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

// The expected text includes the sign place: a blank for zero and positive numbers, a minus for
// negative ones.
struct StrRow {
    const char* name;
    float value;
    const char* expected;
};

class StrTest : public ::testing::TestWithParam<StrRow> {};

TEST_P(StrTest, KeepsSignPosition) {
    EXPECT_EQ(str(GetParam().value), GetParam().expected);
}

// At most seven significant digits are written, which hides float noise: 0.1f gives " 0.1". A
// whole number with eight digits no longer fits, so 12345678 turns into " 1.234568E+07". Small
// values stay plain down to 0.0001, and 0.00001 becomes " 1E-05". Negative zero loses its sign and
// is written like zero.
INSTANTIATE_TEST_SUITE_P(
    Values, StrTest,
    ::testing::Values(StrRow{"digit", 7.0f, " 7"}, StrRow{"zero", 0.0f, " 0"},
                      StrRow{"negative_zero", -0.0f, " 0"}, StrRow{"negative", -5.0f, "-5"},
                      StrRow{"two_digits", 15.0f, " 15"},
                      StrRow{"one_third", 1.0f / 3.0f, " 0.3333333"},
                      StrRow{"two_thirds", 2.0f / 3.0f, " 0.6666667"}, StrRow{"half", 0.5f, " 0.5"},
                      StrRow{"negative_quarter", -0.25f, "-0.25"},
                      StrRow{"tenth_float_noise_hidden", 0.1f, " 0.1"},
                      StrRow{"seven_digits", 1234567.0f, " 1234567"},
                      StrRow{"eight_digits", 12345678.0f, " 1.234568E+07"},
                      StrRow{"two_to_twenty_four", 16777216.0f, " 1.677722E+07"},
                      StrRow{"large", 1e20f, " 1E+20"},
                      StrRow{"ten_thousandth", 0.0001f, " 0.0001"},
                      StrRow{"hundred_thousandth", 0.00001f, " 1E-05"},
                      StrRow{"largest_float", FLT_MAX, " 3.402823E+38"},
                      StrRow{"negative_large", -2.5e10f, "-2.5E+10"}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

} // namespace
