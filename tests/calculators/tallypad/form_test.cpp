// The real tallypad window under X: every keypad button is clicked once and the
// display read back, so a button wired to the wrong key shows up here.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <set>
#include <vector>

#include "form/about_box.h"
#include "form/main_form.h"

namespace tallypad {
namespace {

// Qt needs a QApplication before the first widget is constructed, and the fixture below holds its
// form as a member. An environment is set up before any fixture exists and torn down after the
// last one is gone, which gives the right order at both ends.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // QApplication keeps references to argc and argv for its whole life, so these must be static;
    // locals would dangle once SetUp returns.
    static int argc = 1;
    static char name[] = "tallypad_form_tests";
    // The closing null follows the C convention for argv and is not counted in argc.
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override { delete app_; }

 private:
  QApplication* app_ = nullptr;
};

// The variable exists only so that the registration runs during static initialization, before the
// tests start. GoogleTest takes ownership of the environment and deletes it itself.
[[maybe_unused]] ::testing::Environment* const kQt =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// QFontInfo describes the font that was really matched, whereas widget->font() alone gives the one
// requested. Asking for the matched family's writing systems therefore shows whether the installed
// fonts can supply Chinese characters.
bool renders_chinese(const QWidget* widget) {
  const QString family = QFontInfo(widget->font()).family();
  return QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese);
}

// One step of a continuous session: the display and memory texts are those expected after this
// click, given all the clicks before it. Inserting or moving a row can therefore change the
// expected texts of later ones.
struct Click {
  const char* button;
  const char* caption;
  // Position and size relative to the button's parent widget, as QWidget::geometry() reports them.
  QRect place;
  const char* display;
  const char* memory;
};

// Every keypad button at least once, with the display each click must leave.
const std::vector<Click> kClicks = {
    {"SpeedButton7", "1", {48, 132, 33, 29}, "1.", ""},
    {"SpeedButton14", "2", {83, 132, 33, 29}, "12.", ""},
    {"SpeedButton9", "3", {118, 132, 33, 29}, "123.", ""},
    {"SpeedButton25", "Backspace", {48, 31, 97, 30}, "12.", ""},
    {"SpeedButton16", "+", {153, 164, 33, 29}, "12.", ""},
    {"SpeedButton1", "4", {48, 100, 33, 29}, "4.", ""},
    {"SpeedButton20", "=", {188, 164, 33, 29}, "16.", ""},
    {"SpeedButton23", "MS", {9, 132, 33, 29}, "16.", "M"},
    {"SpeedButton8", "5", {83, 100, 33, 29}, "5.", "M"},
    {"SpeedButton24", "M+", {9, 164, 33, 29}, "21.", "M"},
    {"SpeedButton21", "MC", {9, 68, 33, 29}, "21.", ""},
    {"SpeedButton22", "MR", {9, 100, 33, 29}, ".", ""},
    {"SpeedButton13", "6", {118, 100, 33, 29}, "6.", ""},
    {"SpeedButton5", "*", {153, 100, 33, 29}, "6.", ""},
    {"SpeedButton2", "7", {48, 68, 33, 29}, "7.", ""},
    {"SpeedButton20", "=", {188, 164, 33, 29}, "42.", ""},
    {"SpeedButton6", "8", {83, 68, 33, 29}, "8.", ""},
    {"SpeedButton11", "-", {153, 132, 33, 29}, "8.", ""},
    {"SpeedButton3", "9", {118, 68, 33, 29}, "9.", ""},
    {"SpeedButton20", "=", {188, 164, 33, 29}, "-1.", ""},
    {"SpeedButton27", "C", {204, 31, 53, 30}, "0.", ""},
    {"SpeedButton12", "0", {48, 164, 33, 29}, "0.", ""},
    {"SpeedButton15", ".", {83, 164, 33, 29}, "0.", ""},
    {"SpeedButton8", "5", {83, 100, 33, 29}, "0.5", ""},
    {"SpeedButton18", "Sqr", {188, 100, 33, 29}, "0.25", ""},
    {"SpeedButton4", "/", {153, 68, 33, 29}, "0.25", ""},
    {"SpeedButton14", "2", {83, 132, 33, 29}, "2.", ""},
    {"SpeedButton20", "=", {188, 164, 33, 29}, "0.125", ""},
    {"SpeedButton28", "1/x", {188, 132, 33, 29}, "8.", ""},
    {"SpeedButton31", "Ln", {223, 68, 33, 29}, "2.07944154167984", ""},
    {"SpeedButton26", "CE", {148, 31, 53, 30}, "0.", ""},
    {"SpeedButton1", "4", {48, 100, 33, 29}, "4.", ""},
    {"SpeedButton17", "Sqrt", {188, 68, 33, 29}, "2.", ""},
    {"SpeedButton30", "Sin", {223, 100, 33, 29}, "0.909297426825682", ""},
    {"SpeedButton12", "0", {48, 164, 33, 29}, "0.", ""},
    {"SpeedButton29", "Cos", {223, 132, 33, 29}, "1.", ""},
    {"SpeedButton19", "%", {223, 164, 33, 29}, "100.", ""},
    {"SpeedButton10", "+/-", {118, 164, 33, 29}, "-100.", ""},
};

// GoogleTest builds a new fixture for each test, so every test starts with a fresh form and an
// empty list of notices.
class TallypadForm : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before the window is shown, so that notices from then on land in notices_, where
    // the tests can count and read them.
    form_.set_notice_sink([this](const Notice& notice) { notices_.push_back(notice); });
    form_.show();
    // Showing a window under X is asynchronous; the clicks must wait until it is exposed. A
    // timeout fails here, and a fatal failure in SetUp skips the test body.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    display_ = form_.findChild<QLineEdit*>(QStringLiteral("MyRightEdit1"));
    ASSERT_NE(display_, nullptr);
  }

  // Finds the button by object name and sends a real mouse click to its centre. ASSERT_NE needs a
  // void function and leaves only this helper, so the calling test carries on after a missing
  // button.
  void click(const char* name) {
    auto* button = form_.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Fires the action directly without opening its menu, so the menu's own layout and mouse
  // handling are not exercised.
  void trigger(const char* name) {
    auto* action = form_.findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
  }

  QString text_of(const char* name) const {
    const auto* action = form_.findChild<QAction*>(QString::fromLatin1(name));
    // A missing action gives a null string, so the caller's comparison with a label fails instead
    // of dereferencing a null pointer.
    return action ? action->text() : QString();
  }

  MainForm form_;
  QLineEdit* display_ = nullptr;
  std::vector<Notice> notices_;
};

TEST_F(TallypadForm, EveryButtonIsWiredToItsKey) {
  const auto* memory = form_.findChild<QLabel*>(QStringLiteral("Panel1"));
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(display_->text(), QStringLiteral("0."));

  // Names go into a set because some buttons, such as the equals button, are clicked several
  // times.
  std::set<QString> clicked;
  // The steps form real sums, so a swapped button changes a result: 12 + 4 shows 16, and 5 M+ then
  // shows 21. The point button leaves "0." unchanged, and only the following 5, giving "0.5",
  // proves that it worked.
  for (const Click& step : kClicks) {
    auto* button = form_.findChild<QPushButton*>(QString::fromLatin1(step.button));
    ASSERT_NE(button, nullptr) << step.button;
    EXPECT_EQ(button->text(), QString::fromUtf8(step.caption)) << step.button;
    EXPECT_EQ(button->geometry(), step.place) << step.button;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(display_->text(), QString::fromUtf8(step.display)) << "after " << step.button;
    EXPECT_EQ(memory->text(), QString::fromUtf8(step.memory)) << "after " << step.button;
    clicked.insert(button->objectName());
  }
  // Searches all descendants of the central widget, so push buttons elsewhere, such as the about
  // box's OK button, are not counted.
  const auto buttons = form_.centralWidget()->findChildren<QPushButton*>();
  EXPECT_EQ(buttons.size(), 31);
  // Together with the count of 31, this makes a new keypad button fail the test until it has a row
  // in kClicks.
  for (const QPushButton* button : buttons) {
    EXPECT_TRUE(clicked.count(button->objectName())) << "never clicked: " << button->objectName().toStdString();
  }
  // No step of the session may raise a notice, so every row must keep the display readable for the
  // key that follows.
  EXPECT_TRUE(notices_.empty());
}

TEST_F(TallypadForm, WindowHasItsFixedShape) {
  EXPECT_EQ(form_.windowTitle(), QStringLiteral("计算器"));
  EXPECT_EQ(form_.centralWidget()->size(), QSize(266, 201));
  // Equal minimum and maximum sizes keep the user from resizing the window.
  EXPECT_EQ(form_.minimumSize(), form_.maximumSize());
  EXPECT_FALSE(form_.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form_.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(display_->geometry(), QRect(9, 1, 249, 24));
  // A disabled line edit takes no keyboard or mouse input, so its text changes only through the
  // program.
  EXPECT_FALSE(display_->isEnabled());
  EXPECT_TRUE(display_->alignment() & Qt::AlignRight);
  EXPECT_TRUE(renders_chinese(form_.menuBar()));
}

TEST_F(TallypadForm, CopyAndPasteUseThePrivateBuffer) {
  EXPECT_EQ(text_of("N2"), QStringLiteral("复制(&C)"));
  EXPECT_EQ(text_of("N3"), QStringLiteral("粘贴(&P)"));
  click("SpeedButton7");
  click("SpeedButton14");
  trigger("N2");
  // Clears the display between copy and paste; otherwise "12." would still be there and the paste
  // would prove nothing.
  click("SpeedButton27");
  EXPECT_EQ(display_->text(), QStringLiteral("0."));
  trigger("N3");
  EXPECT_EQ(display_->text(), QStringLiteral("12."));
}

TEST_F(TallypadForm, GroupingThenOperatorReportsUnreadableText) {
  EXPECT_EQ(text_of("N6"), QStringLiteral("数字分组(&I)"));
  // These four buttons type 1, 2, 3 and 4.
  for (const char* digit : {"SpeedButton7", "SpeedButton14", "SpeedButton9", "SpeedButton1"}) click(digit);
  trigger("N6");
  EXPECT_EQ(display_->text(), QStringLiteral("1,234.00"));
  // Grouping itself raises no notice; the fault appears only when the operator tries to read
  // "1,234.00" as a number.
  ASSERT_TRUE(notices_.empty());
  click("SpeedButton16");
  // Fatal, because the lines below index the first notice.
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].kind, Notice::Kind::Error);
  EXPECT_EQ(notices_[0].title, QStringLiteral("计算器"));
  EXPECT_EQ(notices_[0].text, QStringLiteral("'1,234.00' is not a valid floating point value."));
  // The program carries on: the next digit starts a new number.
  click("SpeedButton8");
  EXPECT_EQ(display_->text(), QStringLiteral("5."));
}

TEST_F(TallypadForm, HelpItemShowsItsMessage) {
  EXPECT_EQ(text_of("N7"), QStringLiteral("帮助主题&H)"));
  trigger("N7");
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].kind, Notice::Kind::Information);
  EXPECT_EQ(notices_[0].text, QStringLiteral("计算器人人会用，不需要帮助了吧！"));
}

TEST_F(TallypadForm, AboutBoxOpensModallyAndCloses) {
  AboutBox* about = form_.about_box();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->windowTitle(), QStringLiteral("关于 计算器"));
  EXPECT_EQ(about->size(), QSize(298, 302));
  auto* ok = about->findChild<QPushButton*>(QStringLiteral("OKButton"));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), QStringLiteral("确定"));
  EXPECT_EQ(ok->geometry(), QRect(192, 268, 73, 27));
  EXPECT_TRUE(renders_chinese(ok));

  bool was_modal = false;
  // Must be queued before the action is triggered: a modal dialog run in its own event loop
  // returns only when closed, and this callback is what closes it. The zero timeout fires as soon
  // as an event loop runs. The locals captured by reference are still alive, since the callback is
  // meant to run inside trigger().
  QTimer::singleShot(0, about, [&] {
    // Recorded while the box is open, because by the time trigger() returns it is hidden again.
    was_modal = about->isVisible() && QApplication::activeModalWidget() == about;
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  trigger("N9");
  EXPECT_TRUE(was_modal);
  EXPECT_FALSE(about->isVisible());
}

TEST_F(TallypadForm, ExitItemClosesTheWindow) {
  EXPECT_EQ(text_of("N10"), QStringLiteral("退出(&E)"));
  // Makes sure the window was visible first, so that the last check shows a change made by the
  // action.
  ASSERT_TRUE(form_.isVisible());
  trigger("N10");
  EXPECT_FALSE(form_.isVisible());
}

}  // namespace
}  // namespace tallypad
