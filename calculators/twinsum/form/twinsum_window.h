#pragma once

#include "twinsum/core/calculator.h"
#include "twinsum/core/clock.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QTimer;

namespace twinsum {

// The side effects the form cannot do quietly. Tests replace them; empty members get the
// real behaviour (a modal message box, ending the event loop).
struct FormHooks {
    std::function<void(const QString& message)> report;
    std::function<void()> end_program;
};

// The thin form: builds the controls from the control table, forwards every press to the
// calculator and copies the calculator's texts back. It keeps no state of its own.
class TwinsumWindow final : public QMainWindow {
  public:
    explicit TwinsumWindow(std::unique_ptr<Clock> clock = std::make_unique<SystemClock>(),
                           FormHooks hooks = {});
    ~TwinsumWindow() override;

  private:
    void build_controls(QWidget* form);
    void build_menus();
    void press(Action action);
    void refresh();
    void refresh_time();

    std::unique_ptr<Clock> clock_;
    Calculator calculator_;
    FormHooks hooks_;
    std::vector<std::pair<Field, QLineEdit*>> text_boxes_;
    std::vector<std::pair<const std::string& (Calculator::*)() const, QLabel*>> live_labels_;
    QLabel* time_label_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace twinsum
