/*
 * Tests the real window from the outside: it finds widgets by object name, types and clicks as a
 * user would, and reads the labels. The window owns a fake clock and gets two hooks that append to
 * events_, so a report or a program end becomes a string to compare instead of a blocking dialog
 * or a quit. The row tables tie button and menu names to the results or events they must produce.
 * SetUp makes the application first, since no widget can exist without it.
 */
#include "fake_clock.h"

#include "twinsum/core/messages.h"
#include "twinsum/form/twinsum_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace {

using twinsum::TwinsumWindow;
namespace messages = twinsum::messages;

// One application for the whole test program, made on first use so that listing the
// tests needs no display. It lives until the process ends.
void ensure_application() {
    // SetUp runs before each test, but a process may hold just one application object.
    if (QApplication::instance()) return;
    // QApplication keeps references to argc and argv for its whole life, so these must be static
    // rather than locals.
    static int argc = 1;
    static char name[] = "twinsum_form_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// A real window with a fixed clock and hooks that record instead of blocking or quitting.
class FormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensure_application();
        auto clock = std::make_unique<twinsum_test::FakeClock>();
        // The raw pointer is taken before the move hands the clock to the window. It lets a test
        // change the time, and is valid as long as window_ lives.
        clock_ = clock.get();
        twinsum::FormHooks hooks;
        // The hooks capture this and write to events_, so the order of that list is the order in
        // which the window called them.
        hooks.report = [this](const QString& m) { events_.push_back("report:" + m.toStdString()); };
        hooks.end_program = [this] { events_.emplace_back("end"); };
        window_ = std::make_unique<TwinsumWindow>(std::move(clock), std::move(hooks));
        window_->show();
    }

    // EXPECT is used because ASSERT cannot return from a function with a value; callers must
    // therefore handle a null result themselves.
    template <class W> W* find(const char* name) const {
        W* widget = window_->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    std::string text_of(const char* label) const {
        QLabel* l = find<QLabel>(label);
        // A missing label gives a text that matches no expected value, so the comparison fails
        // instead of crashing on null.
        return l ? l->text().toStdString() : std::string("<missing>");
    }

    // Types as the user does, so the box's edit signal reaches the calculator.
    void type(const char* box, const char* text) {
        QLineEdit* edit = find<QLineEdit>(box);
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, QString::fromUtf8(text));
    }

    void click(const char* button) {
        QPushButton* b = find<QPushButton>(button);
        // ASSERT leaves this helper only; the calling test carries on and fails at its next check.
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    twinsum_test::FakeClock* clock_ = nullptr;
    std::vector<std::string> events_;
    // Declared last and so destroyed first, while the events_ list its hooks write to still
    // exists.
    std::unique_ptr<TwinsumWindow> window_;
};

// No tick or wait comes before these checks, so the window must fill in both date and time by
// itself as it opens.
TEST_F(FormTest, DateStripComesFromClock) {
    EXPECT_EQ(text_of("Label6"), "2005");
    EXPECT_EQ(text_of("Label8"), "11");
    EXPECT_EQ(text_of("Label13"), "22");
    EXPECT_EQ(text_of("Label11"), "3");
    EXPECT_EQ(text_of("Label12"), "14:05:09");
    EXPECT_EQ(text_of("Label4"), "现在时刻是:");
}

TEST_F(FormTest, TimerRefreshesClockLabel) {
    auto* timer = find<QTimer>("Timer1");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    // Moving the clock changes no label by itself; the new second appears once the timer makes the
    // window read the clock again. The loop below waits 500 times 10 ms, five seconds at most.
    clock_->set({2005, 11, 22, 14, 5, 10});
    // Waits for the timer to come round; the bound is generous and only guards a hang.
    for (int i = 0; i < 500 && text_of("Label12") != "14:05:10"; ++i)
        QTest::qWait(10);
    EXPECT_EQ(text_of("Label12"), "14:05:10");
    EXPECT_EQ(text_of("Label13"), "22");
}

struct ButtonRow {
    const char* button;
    const char* first;
    const char* second;
    const char* single;
    // Names the label the button writes: "result" for the two-number buttons, "result1" for the
    // one-number buttons.
    const char* label;
    const char* shown;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second Test base
// beside the one from FormTest.
class FormButtonTest : public FormTest, public ::testing::WithParamInterface<ButtonRow> {};

TEST_P(FormButtonTest, ClickShowsResult) {
    const ButtonRow& row = GetParam();
    type("Text1", row.first);
    type("Text2", row.second);
    type("Text3", row.single);
    click(row.button);
    EXPECT_EQ(text_of(row.label), row.shown);
    // A successful calculation must neither report nor end.
    EXPECT_TRUE(events_.empty());
}

// The inputs tell the buttons apart. 7 and 2 give 9, 5, 14 and 3.5 for the four operations, and 60
// gives 0.5 as a cosine but about 0.87 as a sine, so crossed wires fail. Command6 and Command7
// have tests of their own below. The button name serves as the test name, so a button can have one
// row at most.
INSTANTIATE_TEST_SUITE_P(Buttons, FormButtonTest,
                         ::testing::Values(ButtonRow{"Command1", "7", "2", "", "result", "9"},
                                           ButtonRow{"Command2", "7", "2", "", "result", "5"},
                                           ButtonRow{"Command3", "7", "2", "", "result", "14"},
                                           ButtonRow{"Command4", "7", "2", "", "result", "3.5"},
                                           ButtonRow{"Command5", "", "", "30", "result1", "0.5"},
                                           ButtonRow{"Command8", "", "", "60", "result1", "0.5"},
                                           ButtonRow{"Command9", "", "", "45", "result1", "1"},
                                           ButtonRow{"Command10", "", "", "12", "result1", "144"},
                                           ButtonRow{"Command11", "", "", "16", "result1", "4"},
                                           ButtonRow{"Command12", "", "", "4", "result1", "0.25"}),
                         [](const auto& row_info) { return std::string(row_info.param.button); });

TEST_F(FormTest, ResetButtonEmptiesBoxesAndResults) {
    type("Text1", "7");
    type("Text2", "2");
    type("Text3", "16");
    click("Command4");
    click("Command11");
    // Makes sure there is a result to clear before the reset is pressed.
    ASSERT_EQ(text_of("result"), "3.5");
    click("Command6");
    for (const char* box : {"Text1", "Text2", "Text3"}) {
        QLineEdit* edit = find<QLineEdit>(box);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QString()) << box;
    }
    EXPECT_EQ(text_of("result"), "");
    EXPECT_EQ(text_of("result1"), "");
    EXPECT_EQ(text_of("Label6"), "2005");
    // Typing after a reset starts from the emptied box.
    type("Text1", "5");
    type("Text2", "1");
    click("Command1");
    EXPECT_EQ(text_of("result"), "6");
}

TEST_F(FormTest, ExitButtonEndsWithoutAsking) {
    click("Command7");
    // Comparing the whole list also proves that no report came before the end.
    EXPECT_EQ(events_, std::vector<std::string>{"end"});
}

struct FaultRow {
    const char* name;
    const char* first;
    const char* second;
    const char* single;
    const char* button;
    // The expected hook calls in order; an empty list would mean that nothing was reported.
    std::vector<std::string> events;
};

class FormFaultTest : public FormTest, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(FormFaultTest, ReportsAndEndsOnlyOnZeroDivisor) {
    const FaultRow& row = GetParam();
    type("Text1", row.first);
    type("Text2", row.second);
    type("Text3", row.single);
    click(row.button);
    // A zero divisor must report first and end second; the other faults must stop after their
    // report.
    EXPECT_EQ(events_, row.events);
}

// The prefix is the one the report hook writes. It is made a std::string because two C strings
// cannot be joined with +.
const std::string kZeroDivisorReport = std::string("report:") + messages::kZeroDivisor;

INSTANTIATE_TEST_SUITE_P(
    Faults, FormFaultTest,
    ::testing::Values(
        FaultRow{"divide_by_empty", "3", "", "", "Command4", {kZeroDivisorReport, "end"}},
        FaultRow{"reciprocal_of_zero", "", "", "0", "Command12", {kZeroDivisorReport, "end"}},
        FaultRow{"root_of_negative",
                 "",
                 "",
                 "-9",
                 "Command11",
                 {std::string("report:") + messages::kNegativeRoot}},
        FaultRow{"square_beyond_range",
                 "",
                 "",
                 "1e200",
                 "Command10",
                 {std::string("report:") + messages::kOutOfRange}}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

struct MenuRow {
    const char* action;
    const char* shortcut;
    std::vector<std::string> events;
};

class FormMenuTest : public FormTest, public ::testing::WithParamInterface<MenuRow> {};

TEST_P(FormMenuTest, MenuItemActs) {
    const MenuRow& row = GetParam();
    QAction* action = find<QAction>(row.action);
    ASSERT_NE(action, nullptr);
    // QKeySequence parses the text, so the comparison is between key combinations and not
    // spellings.
    EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(row.shortcut)));
    // Fires the action directly, with no menu opened and no key pressed.
    action->trigger();
    EXPECT_EQ(events_, row.events);
}

// Help has a shortcut but must cause no event, hence its empty list.
INSTANTIATE_TEST_SUITE_P(
    Menus, FormMenuTest,
    ::testing::Values(MenuRow{"mnuExit", "Ctrl+Q", {"end"}}, MenuRow{"mnuHelp", "F1", {}},
                      MenuRow{"mnuAbout", "Ctrl+O", {std::string("report:") + messages::kAbout}}),
    [](const auto& row_info) { return std::string(row_info.param.action); });

TEST_F(FormTest, EveryControlLiesInsideTheForm) {
    auto* area = find<QWidget>("formArea");
    ASSERT_NE(area, nullptr);
    // Direct children only, so that widgets nested inside a control are not counted as controls of
    // the form.
    const auto children = area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_EQ(children.size(), 31); // 16 labels, 3 text boxes, 12 buttons
    for (QWidget* child : children) {
        // A child's geometry is in its parent's coordinates and the area's own rect starts at 0,0,
        // so the two can be compared directly.
        EXPECT_TRUE(area->rect().contains(child->geometry())) << child->objectName().toStdString();
    }
}

} // namespace
