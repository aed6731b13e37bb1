#pragma once
// Integer expressions and conditions as scripts write them in arguments.
#include <cstdint>
#include <string_view>

namespace vyr {

// Bytes with a meaning inside expressions and conditions.
namespace code {
inline constexpr char kWordSep = '\x8E';
inline constexpr char kArgOpen = '\x8F';
inline constexpr char kArgClose = '\x90';
inline constexpr char kElemOpen = '\x0E';
inline constexpr char kElemClose = '\x0F';
inline constexpr char kCondition = '\x10';
inline constexpr char kNotEqual = '\x01';
inline constexpr char kLess = '\x02';
inline constexpr char kGreater = '\x03';
inline constexpr char kEqual = '\x04';
inline constexpr char kLessEqual = '\x05';
inline constexpr char kGreaterEqual = '\x06';
inline constexpr char kAnd = '\x08';
inline constexpr char kOr = '\x09';
}  // namespace code

std::int32_t eval_int(std::string_view text, std::int32_t def);
bool is_int_expression(std::string_view text);

// 1 or 0; -2 for a malformed clause.
int eval_clause(std::string_view text);
// A clause already cut at its one comparison code `op`.
bool clause_holds(std::string_view left, char op, std::string_view right);
// Up to nine digits, which a clause compares as numbers before anything else.
bool plain_number(std::string_view s, std::int32_t& out);
// Up to nine digits without a leading zero (or "0"): evaluating the text as an integer
// expression and writing the value back gives the same bytes.
bool canonical_int(std::string_view s);
// Whether `op` holds for an order (-1, 0 or 1) of its two sides.
bool comparison_holds(int cmp, char op);
// 1 or 0; -2 over the limits, -3 for a malformed clause; never reports.
std::int16_t eval_condition_quiet(std::string_view text);

// What eval_condition needs to know besides the value: whether to report.
enum class ConditionProblem { None, Empty, Malformed };
bool eval_condition_checked(std::string_view text, ConditionProblem& problem);

}  // namespace vyr
