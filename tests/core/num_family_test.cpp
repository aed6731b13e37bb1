// The "num" family through the dispatcher, and its arithmetic helpers.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "script/engine.h"
#include "values/num_math.h"

using namespace vyr;

namespace {

// Runs num:member(args) on the given engine and hands back the dispatcher's result. The random
// tests call this many times on one engine, so every header and argument slot is cleared first;
// otherwise an argument left by an earlier call would stand in for one that this call omits.
// Omitted arguments stay empty, which is what the rows on defaults rely on.
ResultText num(Engine& e, const std::string& member, const std::vector<std::string>& args) {
    for (auto& h : e.header) h.clear();
    for (auto& a : e.args) a.clear();
    e.header[0] = "num";
    e.header[1] = member;
    std::size_t k = 0;
    // Arguments fill the slots from the front and k is not checked here, so a row must not list
    // more of them than e.args holds.
    for (const auto& a : args) e.args[k++] = a;
    return e.dispatch_statement();
}

// One table row. The name becomes the suffix of the test's name, so it has to be unique within its
// table and consist of letters, digits and underscores. As want is a plain string, a statement
// that yields no result at all fails the comparison.
struct Row {
    const char* name;
    std::string member;
    std::vector<std::string> args;
    std::string want;
};

class NumCommands : public ::testing::TestWithParam<Row> {};

// A new Engine for each row keeps the rows independent of each other and of their order.
TEST_P(NumCommands, Result) {
    const Row& r = GetParam();
    Engine e;
    EXPECT_EQ(num(e, r.member, r.args), r.want) << r.name;
}

// Condition texts as the compiler writes them: 0x02 less, 0x03 greater, 0x08 and.
const std::string kTwentyFiveClauses = [] {
    // One clause to begin with and 24 more from the loop make 25. The literal is split after \x08
    // because a hex escape takes in every hex digit that follows, so the 1 would otherwise become
    // part of it.
    std::string s = "1";
    for (int i = 1; i < 25; ++i) s += "\x08" "1";
    return s;
}();
// Dropping the first two bytes removes one clause and its joining byte, which leaves 24 clauses.
const std::string kTwentyFourClauses = kTwentyFiveClauses.substr(2);

// The rows pin edge results that scripts can observe. In 7/2*2 the product is taken first, so 7/4
// truncates to 1. For eval, 24 clauses or a clause of 2499 bytes still work, while 25 clauses or
// 2500 bytes give -2. In rgb the first argument is the lowest byte: 1 + 2*256 + 3*65536 = 197121,
// and only the low 8 bits of each count, so 256, 257, -1 become 0, 1, 255. The char rows read the
// byte as signed: 0xE9 is 233 - 256 = -23.
INSTANTIATE_TEST_SUITE_P(
    Num, NumCommands,
    ::testing::Values(
        Row{"compute", "compute", {"2+3*4"}, "14"},
        Row{"compute_operator_order", "compute", {"7/2*2"}, "1"},
        Row{"compute_invalid", "compute", {"abc"}, "-2147483645"},
        Row{"compute_empty", "compute", {""}, "-2147483645"},
        Row{"compute_wraps", "compute", {"2147483647+1"}, "-2147483648"},
        Row{"eval_true", "eval", {"5\x03" "3"}, "1"},
        Row{"eval_false", "eval", {"5\x02" "3"}, "0"},
        Row{"eval_text_compare", "eval", {"abc\x04" "ABC"}, "1"},
        Row{"eval_plain_1", "eval", {"1"}, "1"},
        Row{"eval_plain_word", "eval", {"yes"}, "0"},
        Row{"eval_empty", "eval", {""}, "0"},
        Row{"eval_24_clauses", "eval", {kTwentyFourClauses}, "1"},
        Row{"eval_25_clauses", "eval", {kTwentyFiveClauses}, "-2"},
        Row{"eval_long_clause", "eval", {std::string(2500, '1')}, "-2"},
        Row{"eval_clause_below_limit", "eval", {std::string(2499, '1')}, "0"},
        Row{"eval_malformed_is_false", "eval", {"1\x02" "2\x02" "3"}, "0"},
        Row{"abs_negative", "abs", {"-5"}, "5"},
        Row{"abs_positive", "abs", {"5"}, "5"},
        Row{"abs_empty", "abs", {""}, "0"},
        Row{"abs_text", "abs", {"abc"}, "0"},
        Row{"abs_large_negative", "abs", {"-2000000000"}, "2000000000"},
        Row{"abs_of_minus_int_max_is_exact", "abs", {"-2147483647"}, "2147483647"},
        Row{"abs_smallest_wraps", "abs", {"-2147483648"}, "-2147483648"},
        Row{"not_0", "not", {"0"}, "1"},
        Row{"not_first_char", "not", {"05"}, "1"},
        Row{"not_1", "not", {"1"}, "0"},
        Row{"not_empty", "not", {""}, "0"},
        Row{"not_text", "not", {"x"}, "0"},
        Row{"rgb", "rgb", {"1", "2", "3"}, "197121"},
        Row{"rgb_low_bits", "rgb", {"256", "257", "-1"}, "16711936"},
        Row{"rgb_white", "rgb", {"255", "255", "255"}, "16777215"},
        Row{"rgb_defaults", "rgb", {}, "0"},
        Row{"red", "red", {"197121"}, "1"},
        Row{"green", "green", {"197121"}, "2"},
        Row{"blue", "blue", {"197121"}, "3"},
        Row{"red_of_minus_1", "red", {"-1"}, "255"},
        Row{"green_of_minus_1", "green", {"-1"}, "255"},
        Row{"blue_of_minus_1", "blue", {"-1"}, "255"},
        Row{"blue_ignores_top_byte", "blue", {"16777216"}, "0"},
        Row{"char_ascii", "char", {"A"}, "65"},
        Row{"char_first_byte_only", "char", {"ab"}, "97"},
        Row{"char_high_byte", "char", {"\xE9"}, "-23"},
        Row{"char_ff", "char", {"\xFF"}, "-1"},
        Row{"char_80", "char", {"\x80"}, "-128"},
        Row{"char_empty", "char", {""}, "0"},
        Row{"random_equal_bounds", "random", {"7", "7"}, "7"},
        Row{"random_no_args", "random", {}, "0"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- trigonometry: truncated toward zero ----

struct TrigRow {
    const char* name;
    // Selects the command: sin when true, cos when false.
    bool sine;
    // Kept as text so that a row can pass an empty factor or an angle that is not a number.
    std::string degrees, factor;
    std::string want;
};

class NumTrig : public ::testing::TestWithParam<TrigRow> {};

TEST_P(NumTrig, Result) {
    const TrigRow& r = GetParam();
    Engine e;
    EXPECT_EQ(num(e, r.sine ? "sin" : "cos", {r.degrees, r.factor}), r.want) << r.name;
}

// An empty factor counts as 1. The product is cut toward zero and not rounded: the sine of 30
// degrees comes out a hair below 0.5 in floating point, so with 1000 the result is 499, and -499
// for -30. The cosine of 180 degrees times -2147483648 is 2147483648, one above the int32 range,
// and wraps back to the smallest value. The angle x reads as 0, whose cosine is 1, hence 100.
INSTANTIATE_TEST_SUITE_P(
    Num, NumTrig,
    ::testing::Values(TrigRow{"sin30_no_factor", true, "30", "", "0"},
                      TrigRow{"sin30_1000_not_rounded_up", true, "30", "1000", "499"},
                      TrigRow{"sin_minus30_toward_zero", true, "-30", "1000", "-499"},
                      TrigRow{"sin30_negative_factor", true, "30", "-1000", "-499"},
                      TrigRow{"sin90", true, "90", "", "1"},
                      TrigRow{"sin90_1000", true, "90", "1000", "1000"},
                      TrigRow{"sin180_tiny_is_0", true, "180", "1000", "0"},
                      TrigRow{"sin270", true, "270", "", "-1"},
                      TrigRow{"sin45_million", true, "45", "1000000", "707106"},
                      TrigRow{"sin90_large_factor", true, "90", "2000000000", "2000000000"},
                      TrigRow{"cos0", false, "0", "", "1"},
                      TrigRow{"cos60_1000", false, "60", "1000", "500"},
                      TrigRow{"cos90_1000", false, "90", "1000", "0"},
                      TrigRow{"cos180_smallest_wraps", false, "180", "-2147483648", "-2147483648"},
                      TrigRow{"cos_bad_angle_is_0", false, "x", "100", "100"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- angles and distances ----

struct PointsRow {
    const char* name;
    std::int32_t x1, y1, x2, y2;
    std::int32_t want;
};

class NumGetAngle : public ::testing::TestWithParam<PointsRow> {};

// The coordinates travel as text through the dispatcher, so number parsing is part of what is
// tested.
TEST_P(NumGetAngle, Result) {
    const PointsRow& r = GetParam();
    Engine e;
    EXPECT_EQ(num(e, "getangle",
                  {std::to_string(r.x1), std::to_string(r.y1), std::to_string(r.x2),
                   std::to_string(r.y2)}),
              std::to_string(r.want))
        << r.name;
}

// y grows downward, so a target with a smaller y lies above and its angle is between 0 and 180.
// When the points share an x or a y the result is 180, whatever the direction. For 10, -20 the
// expected 64 is 90 - 26, with 26.57 truncated before the subtraction; for 20, -10 it is 90 - 63 =
// 27.
INSTANTIATE_TEST_SUITE_P(
    Num, NumGetAngle,
    ::testing::Values(PointsRow{"down_right", 0, 0, 10, 10, 315},
                      PointsRow{"up_right", 0, 0, 10, -10, 45},
                      PointsRow{"up_left", 0, 0, -10, -10, 135},
                      PointsRow{"down_left", 0, 0, -10, 10, 225},
                      PointsRow{"same_y_right", 0, 0, 10, 0, 180},
                      PointsRow{"same_y_left", 0, 0, -10, 0, 180},
                      PointsRow{"same_x", 0, 0, 0, 10, 180},
                      PointsRow{"same_point", 5, 5, 5, 5, 180},
                      // truncation happens before the turn: 63.4 degrees reads 64
                      PointsRow{"steep_up_right", 0, 0, 10, -20, 64},
                      PointsRow{"flat_up_right", 0, 0, 20, -10, 27},
                      PointsRow{"flat_down_left", 0, 0, -20, 10, 207},
                      PointsRow{"steep_down_right", 0, 0, 10, 20, 296},
                      PointsRow{"offset_points", 100, 100, 110, 90, 45}),
    [](const auto& p) { return std::string(p.param.name); });

class NumGetDistance : public ::testing::TestWithParam<PointsRow> {};

// Calls the helper directly, without an engine, so the numbers are not parsed from text.
TEST_P(NumGetDistance, Result) {
    const PointsRow& r = GetParam();
    EXPECT_EQ(get_distance(r.x1, r.y1, r.x2, r.y2), r.want) << r.name;
}

// 46340 squared is 2147395600 and still fits in int32. 46341 squared is 2147488281, which wraps to
// a negative sum, and the expected result is then INT_MIN. Roots are truncated, so the diagonal of
// 1.41 reads 1.
INSTANTIATE_TEST_SUITE_P(
    Num, NumGetDistance,
    ::testing::Values(PointsRow{"three_four_five", 0, 0, 3, 4, 5},
                      PointsRow{"reversed", 3, 4, 0, 0, 5},
                      PointsRow{"diagonal_truncated", 0, 0, 1, 1, 1},
                      PointsRow{"same_point", 7, 7, 7, 7, 0},
                      // sqrt(20001^2 - 1) = 20000.99997 becomes 20001.0 in single precision
                      PointsRow{"single_precision_root", 0, 0, 20000, 200, 20001},
                      PointsRow{"largest_square", 0, 0, 46340, 0, 46340},
                      // the squares' sum wraps negative: a root that has no integer
                      PointsRow{"sum_wraps_negative", 0, 0, 46341, 0, INT_MIN}),
    [](const auto& p) { return std::string(p.param.name); });

struct ChangeRow {
    const char* name;
    // Passed to changeangle in this order; empty texts exercise its defaults.
    std::string a, t, s;
    std::string want;
};

class NumChangeAngle : public ::testing::TestWithParam<ChangeRow> {};

TEST_P(NumChangeAngle, Result) {
    const ChangeRow& r = GetParam();
    Engine e;
    EXPECT_EQ(num(e, "changeangle", {r.a, r.t, r.s}), r.want) << r.name;
}

// The way to turn depends on the difference taken into 0..359: up to 180 adds the step, more
// subtracts it. From 350 to 10 the difference is 20, giving 355; from 10 to 191 it is 181, giving
// 5. The step is not limited by the target, so 355 with step 10 passes 0 and ends at 5, and a step
// is taken even when already there. The result is brought into range again: 0 + 1000 reads 280.
INSTANTIATE_TEST_SUITE_P(
    Num, NumChangeAngle,
    ::testing::Values(ChangeRow{"across_zero_up", "350", "10", "5", "355"},
                      ChangeRow{"exactly_180_turns_up", "10", "190", "5", "15"},
                      ChangeRow{"over_180_turns_down", "10", "191", "5", "5"},
                      ChangeRow{"at_target_still_turns", "0", "0", "5", "5"},
                      ChangeRow{"passes_target", "355", "0", "10", "5"},
                      ChangeRow{"down_across_zero", "5", "355", "10", "355"},
                      ChangeRow{"normalises_current", "720", "0", "0", "0"},
                      ChangeRow{"negative_current", "-10", "0", "0", "350"},
                      ChangeRow{"big_step", "0", "90", "1000", "280"},
                      ChangeRow{"defaults", "", "", "", "0"}),
    [](const auto& p) { return std::string(p.param.name); });

// The result must lie in 0..359. The remainder in C++ takes the sign of the dividend, so negative
// angles need a further turn: -725 leaves -5 and becomes 355, while -360 must give 0 and not 360.
TEST(NumAngles, Normalise) {
    struct {
        std::int64_t in;
        std::int32_t out;
    } rows[] = {{0, 0}, {359, 359}, {360, 0}, {-1, 359}, {-360, 0}, {725, 5}, {-725, 355},
                {INT32_MIN, 232}, {INT32_MAX, 127}};
    for (const auto& r : rows) EXPECT_EQ(normalise_angle(r.in), r.out) << r.in;
}

// ---- random ----

TEST(NumRandom, RemainderOfTheDraw) {
    // The result is low plus the remainder of the draw by the distance between the bounds, so high
    // itself is not reached: for 1 and 6, draw 4 gives 5 and draw 5 gives 1 again. With 6 and 1
    // the distance is still 5 and counts up from 6, so draw 4 gives 10. Equal bounds give low,
    // without a division by zero. INT_MIN to INT_MAX wraps to a distance of 1, and INT_MAX + 1
    // wraps to INT_MIN.
    struct {
        std::int32_t low, high;
        std::uint32_t draw;
        std::int32_t want;
    } rows[] = {
        {1, 6, 0, 1},           {1, 6, 4, 5},       {1, 6, 5, 1},
        {1, 6, 2147483647, 3},  {6, 1, 4, 10},      {6, 1, 5, 6},
        {7, 7, 123, 7},         {-3, 3, 11, 2},     {INT_MIN, INT_MAX, 99, INT_MIN},
        {0, INT_MIN, 12345, 12345}, {INT_MAX, 0, 1, INT_MIN},
    };
    for (const auto& r : rows)
        EXPECT_EQ(random_between(r.low, r.high, r.draw), r.want)
            << r.low << " " << r.high << " " << r.draw;
}

// The distance is 5, so the remainders are 0 to 4. The seed is fixed to make the 2000 draws
// repeatable, and that many are enough for each of the five values to turn up.
TEST(NumRandom, OneToSixNeverGivesSix) {
    Engine e;
    e.random.seed(12345);
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(*num(e, "random", {"1", "6"}));
    EXPECT_EQ(seen, (std::set<std::string>{"1", "2", "3", "4", "5"}));
}

// The distance from 10 to 7 is 3, so the results are 10 + 0, 1 or 2 and none of them lies between
// the bounds.
TEST(NumRandom, ReversedBoundsStayAboveLow) {
    Engine e;
    e.random.seed(99);
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(*num(e, "random", {"10", "7"}));
    EXPECT_EQ(seen, (std::set<std::string>{"10", "11", "12"}));
}

TEST(NumRandom, SpreadsOverTheWholeRange) {
    // Draws of 0..2^31-1 over a span of 2^31-1: both halves are reached.
    Engine e;
    e.random.seed(7);
    bool low_half = false, high_half = false;
    for (int i = 0; i < 200; ++i) {
        // The result is dereferenced at once, so the statement must yield a value.
        const long v = std::stol(*num(e, "random", {"0", "2147483647"}));
        ASSERT_GE(v, 0);
        // The upper bound is excluded, since the remainder stays below the span.
        ASSERT_LT(v, 2147483647L);
        (v < 1073741824L ? low_half : high_half) = true;
    }
    EXPECT_TRUE(low_half && high_half);
}

}  // namespace
