// The text forms of tallypad's display: general format, result form, the
// reading rule and digit grouping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/number_text.h"

namespace tallypad {
namespace {

// Names each generated test after its row.
struct RowName {
  // Reads the name through the row type, so the format, reading and grouping tables can share it
  // although their rows have different fields.
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

// Each value has two expected texts. The second equals the first with a point added when it has
// none: "5" becomes "5." and "1E-5" becomes "1E-5.", while "2.5" stays as it is. The rule also
// covers INF and NAN.
struct FormatRow {
  const char* name;
  // Extended precision is needed for rows such as 1.5e600L, far outside the range of a double.
  long double value;
  const char* general;
  const char* number;
};

class GeneralFormat : public ::testing::TestWithParam<FormatRow> {};

TEST_P(GeneralFormat, MatchesTable) {
  const FormatRow& row = GetParam();
  EXPECT_EQ(general_format(row.value), row.general);
  EXPECT_EQ(number_text(row.value), row.number);
}

constexpr long double kInf = std::numeric_limits<long double>::infinity();

// Fifteen significant digits are kept, and the first dropped digit decides the rounding:
// 123456789012345678 is cut after 1.23456789012345, and the following 6 lifts the last digit to
// give 1.23456789012346E17. Exact halves move away from zero for both signs, and negative zero
// loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Rows, GeneralFormat,
    ::testing::Values(
        FormatRow{"five", 5.0L, "5", "5."},
        FormatRow{"minus_three", -3.0L, "-3", "-3."},
        FormatRow{"two_and_a_half", 2.5L, "2.5", "2.5"},
        FormatRow{"square_root_of_two", std::sqrt(2.0), "1.4142135623731", "1.4142135623731"},
        FormatRow{"one_ten_thousandth", 0.0001, "0.0001", "0.0001"},
        FormatRow{"one_thousandth", 0.001, "0.001", "0.001"},
        FormatRow{"one_hundred_thousandth", 0.00001, "1E-5", "1E-5."},
        FormatRow{"ten_to_fourteen", 1e14, "100000000000000", "100000000000000."},
        FormatRow{"ten_to_fifteen", 1e15, "1E15", "1E15."},
        FormatRow{"one_and_a_half_e20", 1.5e20, "1.5E20", "1.5E20"},
        FormatRow{"zero", 0.0L, "0", "0."},
        FormatRow{"negative_zero", -0.0L, "0", "0."},
        FormatRow{"tie_rounds_away_from_zero", 100000000000000.5, "100000000000001",
                  "100000000000001."},
        FormatRow{"negative_tie_rounds_away_from_zero", -100000000000000.5, "-100000000000001",
                  "-100000000000001."},
        FormatRow{"rounding_carries_into_new_exponent", 999999999999999.5, "1E15", "1E15."},
        FormatRow{"eighteen_digits_keep_fifteen", 123456789012345678.0, "1.23456789012346E17",
                  "1.23456789012346E17"},
        FormatRow{"small_negative", -2.5e-5, "-2.5E-5", "-2.5E-5"},
        FormatRow{"three_digit_negative_exponent", 1.25e-300, "1.25E-300", "1.25E-300"},
        FormatRow{"extended_beyond_double", 1.5e600L, "1.5E600", "1.5E600"},
        FormatRow{"extended_third", 1.0L / 3.0L, "0.333333333333333", "0.333333333333333"},
        FormatRow{"infinity", kInf, "INF", "INF."},
        FormatRow{"negative_infinity", -kInf, "-INF", "-INF."},
        FormatRow{"not_a_number", std::numeric_limits<long double>::quiet_NaN(), "NAN", "NAN."}),
    RowName());

struct ReadRow {
  const char* name;
  std::string text;
  Reading::Status status;
  // Compared only when status is Ok; the 0.0 in the other rows is a filler.
  double value;
};

class ReadNumber : public ::testing::TestWithParam<ReadRow> {};

TEST_P(ReadNumber, MatchesTable) {
  const ReadRow& row = GetParam();
  const Reading reading = read_number(row.text);
  // Fatal, so a wrongly rejected text reports its status and not a misleading value as well.
  ASSERT_EQ(reading.status, row.status);
  if (row.status == Reading::Status::Ok) {
    EXPECT_EQ(reading.value, row.value);
  }
}

constexpr auto kOk = Reading::Status::Ok;
constexpr auto kInvalid = Reading::Status::Invalid;
constexpr auto kOverflow = Reading::Status::Overflow;

// The upper limit depends on rounding to the nearest double: 1.7976931348623158E308 still rounds
// down to the largest one, while a last digit of 9 lies past the halfway point and overflows. At
// the other end, 1E-99999 becomes zero and is not an error. Outer blanks, a plus sign and a
// lower-case e are accepted. Some texts that number_text produces, such as "1E20." or "INF.", do
// not follow the reading rule, because a point may not come after the exponent and words are not
// numbers.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadNumber,
    ::testing::Values(
        ReadRow{"entry_form", "12.", kOk, 12.0},
        ReadRow{"fraction", "12.53", kOk, 12.53},
        ReadRow{"lone_point", ".", kOk, 0.0},
        ReadRow{"minus_point", "-.", kOk, 0.0},
        ReadRow{"blanks_and_plus", "  +7.5  ", kOk, 7.5},
        ReadRow{"negative", "-3.", kOk, -3.0},
        ReadRow{"exponent", "1.5E20", kOk, 1.5e20},
        ReadRow{"lower_case_negative_exponent", "2e-3", kOk, 0.002},
        ReadRow{"largest_double", "1.7976931348623157E308", kOk,
                std::numeric_limits<double>::max()},
        ReadRow{"rounds_down_to_largest_double", "1.7976931348623158E308", kOk,
                std::numeric_limits<double>::max()},
        ReadRow{"below_extended_range_reads_zero", "1E-99999", kOk, 0.0},
        ReadRow{"empty", "", kInvalid, 0.0},
        ReadRow{"only_blanks", "   ", kInvalid, 0.0},
        ReadRow{"digit_grouping", "1,234.00", kInvalid, 0.0},
        ReadRow{"two_signs", "--2.", kInvalid, 0.0},
        ReadRow{"point_after_exponent", "1E20.", kInvalid, 0.0},
        ReadRow{"exponent_without_mantissa", "E5", kInvalid, 0.0},
        ReadRow{"exponent_without_digits", "1E", kInvalid, 0.0},
        ReadRow{"two_points", "1.2.3", kInvalid, 0.0},
        ReadRow{"infinity_text", "INF", kInvalid, 0.0},
        ReadRow{"lone_sign", "-", kInvalid, 0.0},
        ReadRow{"beyond_double", "1.5E600", kOverflow, 0.0},
        ReadRow{"just_beyond_double", "1.7976931348623159E308", kOverflow, 0.0},
        ReadRow{"beyond_extended", "1E99999", kOverflow, 0.0},
        ReadRow{"four_hundred_digits", "1" + std::string(400, '0') + ".", kOverflow, 0.0}),
    RowName());

struct GroupRow {
  const char* name;
  // A double, not a long double as in FormatRow, so fractions such as 0.005 start from their
  // nearest double.
  double value;
  const char* text;
};

class GroupedTwoDecimals : public ::testing::TestWithParam<GroupRow> {};

TEST_P(GroupedTwoDecimals, MatchesTable) {
  EXPECT_EQ(grouped_two_decimals(GetParam().value), GetParam().text);
}

// Rounding to two decimals comes before grouping, so 999.995 becomes 1000.00 and then gains its
// comma. 1234567.125 is exact in binary and is a true half, which goes away from zero to .13. The
// sign is judged after rounding: -0.001 rounds to zero and shows no minus.
INSTANTIATE_TEST_SUITE_P(
    Rows, GroupedTwoDecimals,
    ::testing::Values(GroupRow{"thousands", 1234.0, "1,234.00"},
                      GroupRow{"one_decimal", 1234.5, "1,234.50"},
                      GroupRow{"under_a_thousand", 123.0, "123.00"},
                      GroupRow{"zero", 0.0, "0.00"},
                      GroupRow{"millions", 1e6, "1,000,000.00"},
                      GroupRow{"half_cent_rounds_away", 1234567.125, "1,234,567.13"},
                      GroupRow{"negative", -1234.5, "-1,234.50"},
                      GroupRow{"carry_into_thousands", 999.995, "1,000.00"},
                      GroupRow{"below_half_cent", 0.004, "0.00"},
                      GroupRow{"half_cent", 0.005, "0.01"},
                      GroupRow{"tiny_negative_loses_sign", -0.001, "0.00"}),
    RowName());

}  // namespace
}  // namespace tallypad
