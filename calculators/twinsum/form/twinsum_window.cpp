/*
 * Builds the form from the control tables and keeps it in step with the Calculator. Typing goes
 * straight into the calculator's texts; a button or menu item goes through press, which runs the
 * action, copies the texts back to the widgets and then carries out the Outcome through the hooks.
 * A timer drives the clock label on a shorter path of its own. The controls must be built before
 * the first refresh, since building fills the lists that refresh walks.
 */
#include "twinsum/form/twinsum_window.h"

#include "twinsum/form/control_table.h"
#include "twinsum/form/form_look.h"
#include "twinsum/form/text_bridge.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace twinsum {
namespace {

// Much shorter than the one-second step of the display, so the shown time lags by little; most
// ticks leave the label untouched.
constexpr int kTimerIntervalMs = 10;

} // namespace

// clock_ is declared before calculator_, so it is ready when the calculator takes its reference
// and is destroyed after it. The clock passed in must not be null.
TwinsumWindow::TwinsumWindow(std::unique_ptr<Clock> clock, FormHooks hooks)
    : clock_(std::move(clock)), calculator_(*clock_), hooks_(std::move(hooks)) {
    // Each hook is filled in separately, so a caller may replace one and keep the default for the
    // other. After this both can be called without a check.
    if (!hooks_.report) {
        hooks_.report = [this](const QString& message) {
            QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kAppTitle), message,
                            QMessageBox::Ok, this);
            box.exec();
        };
    }
    if (!hooks_.end_program) {
        hooks_.end_program = [] { QCoreApplication::exit(0); };
    }

    setObjectName("form1");
    setWindowTitle(QString::fromUtf8(kWindowCaption));
    setWindowIcon(make_window_icon());
    // Minimise and close only: the controls sit at fixed places, a bigger window shows nothing
    // more.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(form_font());

    auto* form = new QWidget(this);
    form->setObjectName("formArea");
    // 5685 by 4440 twips gives a client area of 379 by 296 pixels.
    form->setFixedSize(kFormPlace.to_pixels().size());
    apply_background(form, form_background());
    setCentralWidget(form);
    build_controls(form);
    build_menus();
    // Ties the window to its layout's size hint, so it is the fixed form area plus the menu bar
    // and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(kFormPlace.to_pixels().topLeft());

    calculator_.load();
    // The clock label shows a time from the start instead of waiting for the first tick.
    calculator_.tick();
    refresh();

    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    timer_->setInterval(kTimerIntervalMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        calculator_.tick();
        refresh_time();
    });
    timer_->start();
}

TwinsumWindow::~TwinsumWindow() = default;

void TwinsumWindow::build_controls(QWidget* form) {
    for (const auto& item : static_labels()) {
        auto* label = new QLabel(QString::fromUtf8(item.caption), form);
        label->setObjectName(item.name);
        label->setGeometry(item.at.to_pixels());
    }
    for (const auto& item : live_labels()) {
        auto* label = new QLabel(form);
        label->setObjectName(item.name);
        label->setGeometry(item.at.to_pixels());
        if (item.boxed) style_result_panel(label);
        // Keeps the getter beside its label so that refresh can copy every text without knowing
        // the labels by name.
        live_labels_.emplace_back(item.source, label);
        if (item.source == &Calculator::time_text) time_label_ = label;
    }
    for (const auto& item : text_boxes()) {
        auto* edit = new QLineEdit(form);
        edit->setObjectName(item.name);
        edit->setGeometry(item.at.to_pixels());
        const Field field = item.field;
        // textEdited fires for the user's typing but not for setText, so refresh can write to a
        // box without feeding the text back into the calculator.
        connect(edit, &QLineEdit::textEdited, this,
                [this, field](const QString& text) { calculator_.set_text(field, from_qt(text)); });
        text_boxes_.emplace_back(field, edit);
    }
    for (const auto& item : buttons()) {
        auto* button = new QPushButton(QString::fromUtf8(item.caption), form);
        button->setObjectName(item.name);
        button->setGeometry(item.at.to_pixels());
        const Action action = item.action;
        connect(button, &QPushButton::clicked, this, [this, action] { press(action); });
    }
}

void TwinsumWindow::build_menus() {
    QMenu* current = nullptr;
    QString current_title;
    for (const auto& item : menu_items()) {
        const QString title = QString::fromUtf8(item.menu);
        // Compares with the previous row's title only, so the rows of a menu have to be adjacent
        // in the table.
        if (!current || title != current_title) {
            current = menuBar()->addMenu(title);
            current_title = title;
        }
        QAction* entry = current->addAction(QString::fromUtf8(item.caption));
        entry->setObjectName(item.name);
        entry->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
        const Action action = item.action;
        connect(entry, &QAction::triggered, this, [this, action] { press(action); });
    }
}

void TwinsumWindow::press(Action action) {
    const Outcome outcome = calculator_.press(action);
    // Comes before the hooks because the default message box blocks until it is closed: a cleared
    // or new result is already on the form behind it.
    refresh();
    switch (outcome.kind) {
    case Outcome::Kind::Nothing:
        break;
    case Outcome::Kind::Report:
        hooks_.report(to_qt(outcome.message));
        break;
    case Outcome::Kind::ReportThenEnd:
        // The order is part of the contract: the message must be shown before the program is told
        // to end.
        hooks_.report(to_qt(outcome.message));
        hooks_.end_program();
        break;
    case Outcome::Kind::End:
        hooks_.end_program();
        break;
    }
}

void TwinsumWindow::refresh() {
    for (auto& [field, edit] : text_boxes_) {
        const QString text = to_qt(calculator_.text(field));
        // Only on change: rewriting an unchanged box would move the user's cursor.
        if (edit->text() != text) edit->setText(text);
    }
    for (auto& [source, label] : live_labels_) {
        // Calls the stored member function pointer on the calculator, so each label gets its
        // current text.
        const QString text = to_qt((calculator_.*source)());
        if (label->text() != text) label->setText(text);
    }
}

// Touches the time label alone, so the frequent timer ticks do not go through every box and label
// as refresh does.
void TwinsumWindow::refresh_time() {
    const QString text = to_qt(calculator_.time_text());
    if (time_label_ && time_label_->text() != text) time_label_->setText(text);
}

} // namespace twinsum
