#pragma once

#include "twinsum/core/clock.h"

#include <string>

namespace twinsum {

// The text boxes the user types into.
enum class Field { First, Second, Single };

// Everything a button or menu item can ask for.
enum class Action {
    Add,
    Subtract,
    Multiply,
    Divide,
    Sine,
    Cosine,
    Tangent,
    Square,
    SquareRoot,
    Reciprocal,
    Reset,
    Exit,
    Help,
    About,
};

// What the host has to do after an action: nothing, show a message, show a message and
// then end the program, or end it at once.
struct Outcome {
    enum class Kind { Nothing, Report, ReportThenEnd, End };
    Kind kind = Kind::Nothing;
    std::string message;

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The whole state of the two-number calculator: the three input texts, the two result
// texts and the date strip. Texts are UTF-8.
class Calculator {
  public:
    // The clock must outlive the calculator.
    explicit Calculator(const Clock& clock);

    // Fills the date labels once, as the form does when it opens.
    void load();
    // Refreshes the time of day; the host calls it from its timer.
    void tick();

    void set_text(Field field, std::string text);
    const std::string& text(Field field) const;
    const std::string& result() const { return result_; }
    const std::string& single_result() const { return single_result_; }

    const std::string& year_text() const { return year_; }
    const std::string& month_text() const { return month_; }
    const std::string& day_text() const { return day_; }
    const std::string& weekday_text() const { return weekday_; }
    const std::string& time_text() const { return time_; }

    Outcome press(Action action);

  private:
    Outcome two_number(Action action);
    Outcome single_number(Action action);
    void reset();

    const Clock* clock_;
    std::string first_, second_, single_;
    std::string result_, single_result_;
    std::string year_, month_, day_, weekday_, time_;
};

} // namespace twinsum
