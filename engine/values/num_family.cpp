// The "num" family: integer arithmetic beyond plain expressions, trigonometry in degrees,
// colours, random numbers, angles and distances between points.
#include "script/engine.h"
#include "script/expr.h"
#include "values/num_math.h"

namespace vyr {

namespace {

using R = ResultText;

// The value an invalid expression gives to num:compute.
constexpr std::int32_t kInvalidExpression = -2147483645;

std::int32_t arg(Engine& e, std::size_t k, std::int32_t def) { return eval_int(e.args[k], def); }

R num_eval(Engine& e) {
    // As "if" reads a condition, but quietly: a malformed clause is false.
    const std::int16_t r = eval_condition_quiet(e.args[0]);
    if (r == -2) return "-2";
    return bool_to_text(r == 1);
}

R num_abs(Engine& e) {
    const std::int32_t v = arg(e, 0, 0);
    // The smallest integer has no positive counterpart and stays as it is.
    const auto u = static_cast<std::uint32_t>(v);
    return int_to_text(static_cast<std::int32_t>(v < 0 ? 0u - u : u));
}

R num_rgb(Engine& e) {
    const auto c = [&](std::size_t k) { return static_cast<std::uint32_t>(arg(e, k, 0)) & 0xFFu; };
    return int_to_text(static_cast<std::int32_t>(c(0) | c(1) << 8 | c(2) << 16));
}

R colour_byte(Engine& e, int shift) {
    return int_to_text(static_cast<std::int32_t>((static_cast<std::uint32_t>(arg(e, 0, 0)) >> shift) & 0xFFu));
}

R num_char(Engine& e) {
    const std::string& a0 = e.args[0];
    if (a0.empty()) return "0";
    return int_to_text(static_cast<std::int8_t>(a0[0]));
}

R num_random(Engine& e) {
    const std::int32_t low = arg(e, 0, 0), high = arg(e, 1, 0);
    if (low == high) return int_to_text(low);
    // 31 bits of the engine's generator: uniform over 0..2,147,483,647.
    const std::uint32_t r = static_cast<std::uint32_t>(e.random()) >> 1;
    return int_to_text(random_between(low, high, r));
}

R num_family(Engine& e) {
    const std::string& w = e.header[1];
    if (w == "compute") return int_to_text(arg(e, 0, kInvalidExpression));
    if (w == "eval") return num_eval(e);
    if (w == "abs") return num_abs(e);
    if (w == "not") return bool_to_text(!e.args[0].empty() && e.args[0][0] == '0');
    if (w == "sin") return int_to_text(scaled_sine(arg(e, 0, 0), arg(e, 1, 1)));
    if (w == "cos") return int_to_text(scaled_cosine(arg(e, 0, 0), arg(e, 1, 1)));
    if (w == "rgb") return num_rgb(e);
    if (w == "red") return colour_byte(e, 0);
    if (w == "green") return colour_byte(e, 8);
    if (w == "blue") return colour_byte(e, 16);
    if (w == "char") return num_char(e);
    if (w == "random") return num_random(e);
    if (w == "changeangle") return int_to_text(change_angle(arg(e, 0, 0), arg(e, 1, 0), arg(e, 2, 0)));
    if (w == "getdistance")
        return int_to_text(get_distance(arg(e, 0, 0), arg(e, 1, 0), arg(e, 2, 0), arg(e, 3, 0)));
    if (w == "getangle")
        return int_to_text(get_angle(arg(e, 0, 0), arg(e, 1, 0), arg(e, 2, 0), arg(e, 3, 0)));
    return e.call_user_command();
}

}  // namespace

void install_num_family(Engine& e) { e.set_family(Family::Num, num_family); }

}  // namespace vyr
