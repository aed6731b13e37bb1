/*
 * Turns button presses into result texts and an Outcome that tells the host what to do next. Typed
 * text is stored as it stands by set_text and parsed with val only when an arithmetic action is
 * pressed. press routes that action to two_number or single_number, which compute in double and
 * hand the value to show, the one place that writes a number into a result. The date strip is
 * separate state, filled from the clock by load and tick.
 */
#include "twinsum/core/calculator.h"

#include "twinsum/core/messages.h"
#include "twinsum/core/number_text.h"

#include <cmath>
#include <cstdio>

namespace twinsum {
namespace {

constexpr double kPi = 3.141592653589793;

Outcome report(const char* message) {
    return {Outcome::Kind::Report, message};
}
Outcome report_then_end(const char* message) {
    return {Outcome::Kind::ReportThenEnd, message};
}

// A non-finite result (overflow, or an input too large to read) is reported and the
// label cleared rather than showing "inf": the program keeps running.
Outcome show(std::string& target, double value) {
    // NaN is caught here as well as infinity: two inputs too large to read give infinity minus
    // infinity on Subtract, which is NaN.
    if (!std::isfinite(value)) {
        target.clear();
        return report(messages::kOutOfRange);
    }
    target = number_to_text(value);
    return {};
}

} // namespace

Calculator::Calculator(const Clock& clock) : clock_(&clock) {}

void Calculator::load() {
    // One reading of the clock serves all four texts, so the weekday belongs to the date shown
    // beside it.
    const LocalDateTime now = clock_->now();
    year_ = std::to_string(now.year);
    month_ = std::to_string(now.month);
    day_ = std::to_string(now.day);
    weekday_ = std::to_string(weekday_from_sunday(now.year, now.month, now.day));
}

void Calculator::tick() {
    const LocalDateTime now = clock_->now();
    char buf[16];
    // Zero padding keeps the text at eight characters, as in 09:05:07, which fits the buffer with
    // its terminator.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    time_ = buf;
}

void Calculator::set_text(Field field, std::string text) {
    switch (field) {
    case Field::First:
        first_ = std::move(text);
        break;
    case Field::Second:
        second_ = std::move(text);
        break;
    case Field::Single:
        single_ = std::move(text);
        break;
    }
}

const std::string& Calculator::text(Field field) const {
    switch (field) {
    case Field::First:
        return first_;
    case Field::Second:
        return second_;
    case Field::Single:
        break;
    }
    return single_;
}

Outcome Calculator::press(Action action) {
    switch (action) {
    case Action::Add:
    case Action::Subtract:
    case Action::Multiply:
    case Action::Divide:
        return two_number(action);
    case Action::Sine:
    case Action::Cosine:
    case Action::Tangent:
    case Action::Square:
    case Action::SquareRoot:
    case Action::Reciprocal:
        return single_number(action);
    case Action::Reset:
        reset();
        return {};
    case Action::Exit:
        // Nothing is ended here; the host acts on the returned kind.
        return {Outcome::Kind::End, {}};
    case Action::Help:
        return {};
    case Action::About:
        return report(messages::kAbout);
    }
    return {};
}

Outcome Calculator::two_number(Action action) {
    const double a = val(first_);
    const double b = val(second_);
    switch (action) {
    case Action::Add:
        return show(result_, a + b);
    case Action::Subtract:
        return show(result_, a - b);
    case Action::Multiply:
        return show(result_, a * b);
    case Action::Divide:
        // An empty or unreadable divisor also reads as 0 and takes this path. The previous result
        // stays, because show is not reached.
        if (b == 0.0) return report_then_end(messages::kZeroDivisor);
        return show(result_, a / b);
    default:
        return {};
    }
}

Outcome Calculator::single_number(Action action) {
    const double x = val(single_);
    // The trigonometric actions take degrees. For 90 this gives a double just off half of pi, so
    // cos shows 6.12323399573677E-17 rather than 0.
    const double radians = kPi * x / 180.0;
    switch (action) {
    case Action::Sine:
        return show(single_result_, std::sin(radians));
    case Action::Cosine:
        return show(single_result_, std::cos(radians));
    case Action::Tangent:
        return show(single_result_, std::tan(radians));
    case Action::Square:
        return show(single_result_, x * x);
    case Action::SquareRoot:
        // A negative radicand is the user's typo, not a reason to stop the program.
        if (x < 0.0) {
            single_result_.clear();
            return report(messages::kNegativeRoot);
        }
        return show(single_result_, std::sqrt(x));
    case Action::Reciprocal:
        // Only zero stops here. A tiny divisor such as 1E-310 passes, and its reciprocal overflows
        // and is reported by show.
        if (x == 0.0) return report_then_end(messages::kZeroDivisor);
        return show(single_result_, 1.0 / x);
    default:
        return {};
    }
}

void Calculator::reset() {
    first_.clear();
    second_.clear();
    single_.clear();
    result_.clear();
    single_result_.clear();
}

} // namespace twinsum
