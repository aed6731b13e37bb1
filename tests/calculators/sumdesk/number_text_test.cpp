// sumdesk's number texts: general format, reading typed operands, and the
// blank padding that right-aligns the display.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/number_text.h"

namespace sumdesk {
namespace {

// Names each generated test after its row.
struct RowName {
  // Works for any row type that has a name member. GoogleTest accepts only non-empty names of
  // letters, digits and underscores, unique within one instantiation, so a new row needs a name of
  // that form.
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

struct FormatRow {
  const char* name;
  // Rows written without the L suffix are double values widened to long double, so 0.0001 here is
  // the double nearest to one ten-thousandth.
  long double value;
  const char* text;
};

class GeneralFormat : public ::testing::TestWithParam<FormatRow> {};

TEST_P(GeneralFormat, MatchesTable) { EXPECT_EQ(general_format(GetParam().value), GetParam().text); }

// The rows fix fifteen significant digits and the switch to exponents. 1e14 has fifteen digits and
// stays plain, while 1e15 would need sixteen and becomes 1E15; at the small end 0.0001 stays plain
// and 0.00001 becomes 1E-5. Rounding comes before that choice: 999999999999999.5 rounds up to
// 1E15.
INSTANTIATE_TEST_SUITE_P(
    Rows, GeneralFormat,
    ::testing::Values(
        FormatRow{"integer", 120.0L, "120"},
        FormatRow{"fraction", 12.5L, "12.5"},
        FormatRow{"zero", 0.0L, "0"},
        FormatRow{"negative_zero", -0.0L, "0"},
        FormatRow{"ten_to_fourteen", 1e14, "100000000000000"},
        FormatRow{"ten_to_fifteen", 1e15, "1E15"},
        FormatRow{"one_ten_thousandth", 0.0001, "0.0001"},
        FormatRow{"one_hundred_thousandth", 0.00001, "1E-5"},
        FormatRow{"third_times_three_from_text", 0.333333333333333 * 3.0, "0.999999999999999"},
        FormatRow{"pi", 3.14159265358979323846L, "3.14159265358979"},
        FormatRow{"tie_rounds_away_from_zero", 100000000000000.5, "100000000000001"},
        FormatRow{"rounding_carries_into_new_exponent", 999999999999999.5, "1E15"},
        FormatRow{"twenty_factorial", 2432902008176640000.0, "2.43290200817664E18"},
        FormatRow{"negative_scientific", -1.5e-20, "-1.5E-20"},
        FormatRow{"smallest_double", std::numeric_limits<double>::denorm_min(),
                  "4.94065645841247E-324"},
        FormatRow{"infinity", std::numeric_limits<long double>::infinity(), "INF"},
        FormatRow{"negative_infinity", -std::numeric_limits<long double>::infinity(), "-INF"},
        FormatRow{"not_a_number", std::numeric_limits<long double>::quiet_NaN(), "NAN"}),
    RowName());

struct ReadRow {
  const char* name;
  // A std::string rather than a C string, because the beyond_double row builds its text by
  // concatenation.
  std::string text;
  Reading::Status status;
  double value;
};

class ReadNumber : public ::testing::TestWithParam<ReadRow> {};

TEST_P(ReadNumber, MatchesTable) {
  const ReadRow& row = GetParam();
  const Reading reading = read_number(row.text);
  // Stops the row on a wrong status, so the value is compared only after a successful read.
  ASSERT_EQ(reading.status, row.status);
  if (row.status == Reading::Status::Ok) {
    // Exact equality is intended: the text must give the same double as the literal in the row.
    EXPECT_EQ(reading.value, row.value);
  }
}

constexpr auto kOk = Reading::Status::Ok;
constexpr auto kInvalid = Reading::Status::Invalid;
constexpr auto kOverflow = Reading::Status::Overflow;

// A lone point reads as zero, but a lone minus or an empty text is invalid. The last row is 1
// followed by 309 zeros, or 1E309, past the largest double of about 1.8E308.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadNumber,
    ::testing::Values(
        ReadRow{"leading_zero_stays_in_text", "05", kOk, 5.0},
        ReadRow{"trailing_point", "01.", kOk, 1.0},
        ReadRow{"trailing_fraction_zero", "01.0", kOk, 1.0},
        ReadRow{"lone_point", ".", kOk, 0.0},
        ReadRow{"point_then_digit", "0.5", kOk, 0.5},
        ReadRow{"negative", "-1", kOk, -1.0},
        ReadRow{"scientific_result", "1E-5", kOk, 0.00001},
        ReadRow{"pi_text", "3.1415926535897932384626433832795", kOk, 3.141592653589793},
        ReadRow{"blanks", " 7 ", kOk, 7.0},
        ReadRow{"empty", "", kInvalid, 0.0},
        ReadRow{"two_points", "3.14.", kInvalid, 0.0},
        ReadRow{"dangling_exponent", "1E-", kInvalid, 0.0},
        ReadRow{"minus_only", "-", kInvalid, 0.0},
        ReadRow{"beyond_double", "1" + std::string(309, '0'), kOverflow, 0.0}),
    RowName());

// The blank count is 26 less the text length: "0" gets 25, and the 18 characters of
// "-0.866025403784439" get 8.
TEST(RightAligned, PadsToTwentySixCharacters) {
  EXPECT_EQ(right_aligned("0"), std::string(25, ' ') + "0");
  EXPECT_EQ(right_aligned("-0.866025403784439"), std::string(8, ' ') + "-0.866025403784439");
  EXPECT_EQ(right_aligned(""), std::string(26, ' '));
}

// Covers the boundary, where 26 characters need no blank, and a text of 34 characters, which must
// not be cut.
TEST(RightAligned, LongTextsStayAsTheyAre) {
  const std::string exactly_26(26, '9');
  const std::string longer = "-1.23456789012345678901234567E-300";
  EXPECT_EQ(right_aligned(exactly_26), exactly_26);
  EXPECT_EQ(right_aligned(longer), longer);
}

}  // namespace
}  // namespace sumdesk
