// The real sumdesk window under X: every button is clicked once and the display
// read back, so a button wired to the wrong key shows up here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <set>
#include <string>
#include <vector>

#include "form/main_form.h"

namespace sumdesk {
namespace {

// Makes the application once before the first test and deletes it after the last. GoogleTest runs
// SetUp before it constructs any fixture, which matters because the fixture holds a window as a
// member and no widget can exist without an application.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Static because QApplication keeps using argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "sumdesk_form_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override { delete app_; }

 private:
  QApplication* app_ = nullptr;
};

// Registered during static initialization, before the tests start. GoogleTest takes ownership of
// the environment and deletes it, so the pointer kept here must not be deleted.
[[maybe_unused]] ::testing::Environment* const kQt =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Pads on the left with blanks to 26 characters, the form in which the display line holds its
// number.
QString shown(const char* number) {
  const QString text = QString::fromUtf8(number);
  return QString(26 - text.size(), QLatin1Char(' ')) + text;
}

// One click and what must hold around it: the button's object name, its caption, its top left
// corner in the form, and the display afterwards. The clicks build on each other, so their order
// matters: 12.5 is negated, plus 4 gives -8.5, times 6 gives -51, minus 7 gives -58, and divided
// by 8 gives -7.25.
struct Click {
  const char* button;
  const char* caption;
  QPoint place;
  const char* display;
};

// Every button at least once, with the display each click must leave.
const std::vector<Click> kClicks = {
    {"Button1", "1", {32, 224}, "1"},
    {"Button2", "2", {104, 224}, "12"},
    {"Button3", "3", {176, 224}, "123"},
    {"Button27", "←", {176, 64}, "12"},
    {"Button11", " .", {176, 264}, "12"},
    {"Button5", "5", {104, 184}, "12.5"},
    {"Button10", "+/-", {104, 264}, "-12.5"},
    {"Button30", "+", {248, 264}, "-12.5"},
    {"Button4", "4", {32, 184}, "4"},
    {"Button15", "=", {320, 264}, "-8.5"},
    {"Button13", "×", {248, 184}, "-8.5"},
    {"Button6", "6", {176, 184}, "6"},
    {"Button14", "-", {248, 224}, "-51"},
    {"Button7", "7", {32, 144}, "7"},
    {"Button12", "÷", {248, 144}, "-58"},
    {"Button8", "8", {104, 144}, "8"},
    {"Button15", "=", {320, 264}, "-7.25"},
    {"Button28", "CE", {248, 64}, "0"},
    {"Button9", "9", {176, 144}, "9"},
    {"Button23", "x^2", {320, 224}, "81"},
    {"Button19", "√X", {248, 104}, "9"},
    {"Button22", "x^3", {320, 184}, "729"},
    {"Button24", "1/x", {320, 104}, "0.00137174211248285"},
    {"Button29", "C", {320, 64}, "0"},
    {"Button3", "3", {176, 224}, "3"},
    {"Button0", "0", {32, 264}, "30"},
    {"Button16", "sin(x)", {32, 104}, "0.5"},
    {"Button6", "6", {176, 184}, "6"},
    {"Button0", "0", {32, 264}, "60"},
    {"Button17", "cos(x)", {104, 104}, "0.5"},
    {"Button4", "4", {32, 184}, "4"},
    {"Button5", "5", {104, 184}, "45"},
    {"Button18", "tan(x)", {176, 104}, "1"},
    {"Button5", "5", {104, 184}, "5"},
    {"Button25", "!", {32, 64}, "120"},
    {"Button26", "π", {104, 64}, "3.14159265358979"},
    // The power key is disabled: clicking it changes nothing.
    {"Button21", "x^y", {320, 144}, "3.14159265358979"},
};

class SumdeskForm : public ::testing::Test {
 protected:
  void SetUp() override {
    // Collects the notices in a list, so that tests can check their kind, title and text, or that
    // there were none.
    form_.set_notice_sink([this](const Notice& notice) { notices_.push_back(notice); });
    form_.show();
    // A fatal failure here or below keeps the test body from running, so tests may use the display
    // pointer without checking it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    display_ = form_.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    ASSERT_NE(display_, nullptr);
  }

  void click(const char* name) {
    auto* button = form_.findChild<QPushButton*>(QString::fromLatin1(name));
    // Leaves only this helper, not the calling test, but the test is still marked as failed.
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  MainForm form_;
  QLineEdit* display_ = nullptr;
  std::vector<Notice> notices_;
};

TEST_F(SumdeskForm, EveryButtonIsWiredToItsKey) {
  EXPECT_EQ(display_->text(), shown("0"));
  std::set<QString> clicked;
  for (const Click& step : kClicks) {
    auto* button = form_.findChild<QPushButton*>(QString::fromLatin1(step.button));
    ASSERT_NE(button, nullptr) << step.button;
    // Caption and place are checked before the click, so a button with the right wiring in the
    // wrong spot is found too.
    EXPECT_EQ(button->text(), QString::fromUtf8(step.caption)) << step.button;
    EXPECT_EQ(button->geometry(), QRect(step.place, QSize(57, 33))) << step.button;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(display_->text(), shown(step.display)) << "after " << step.button;
    // Several buttons are clicked more than once; the set keeps each name once for the check
    // below.
    clicked.insert(button->objectName());
  }
  const auto buttons = form_.findChildren<QPushButton*>();
  EXPECT_EQ(buttons.size(), 30);
  for (const QPushButton* button : buttons) {
    // Looks from the form's side: a button added to the window but not to the click list fails
    // here.
    EXPECT_TRUE(clicked.count(button->objectName()))
        << "never clicked: " << button->objectName().toStdString();
    // Button21 alone has to be disabled. Its click in the list must therefore leave the pi of the
    // step before on the display.
    EXPECT_EQ(button->isEnabled(), button->objectName() != QStringLiteral("Button21"));
  }
  // None of the clicks may be refused; a notice would count as an error even if the displays were
  // right.
  EXPECT_TRUE(notices_.empty());
}

TEST_F(SumdeskForm, WindowHasItsFixedShape) {
  EXPECT_EQ(form_.windowTitle(), QStringLiteral("sumdesk"));
  EXPECT_EQ(form_.size(), QSize(414, 311));
  // Equal minimum and maximum sizes are what stops the user from resizing the window.
  EXPECT_EQ(form_.minimumSize(), form_.maximumSize());
  EXPECT_TRUE(form_.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(form_.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(display_->geometry(), QRect(6, 8, 403, 37));
  EXPECT_TRUE(display_->isReadOnly());
  EXPECT_EQ(display_->palette().color(QPalette::Base), QColor(192, 220, 192));
  // QFontInfo tells which font is really used, which may differ from the one asked for. That font
  // must cover Chinese.
  const QString family = QFontInfo(display_->font()).family();
  EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese))
      << family.toStdString();
  // Alignment by blanks needs blanks as wide as every character of a number.
  const QFontMetrics metrics(display_->font());
  const int blank = metrics.horizontalAdvance(QLatin1Char(' '));
  // These are the characters a displayed number can consist of, including the exponent letter. One
  // of another width would shift the right edge as numbers change.
  for (const QChar c : QStringLiteral("0123456789.-E")) {
    EXPECT_EQ(metrics.horizontalAdvance(c), blank) << family.toStdString() << " '" << c.toLatin1() << "'";
  }
}

// Types 2.5 and asks for its factorial. The refusal must arrive as one notice with the error
// title, and the operand must stay on the display.
TEST_F(SumdeskForm, RefusalUsesTheErrorCaption) {
  click("Button2");
  click("Button11");
  click("Button5");
  click("Button25");
  // Stops before the list is indexed if there is no notice, or more than one.
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].kind, Fault::Kind::Domain);
  EXPECT_EQ(notices_[0].title, QStringLiteral("错误！"));
  EXPECT_EQ(notices_[0].text, QStringLiteral("小数不能计算阶乘"));
  EXPECT_EQ(display_->text(), shown("2.5"));
}

// Pi followed by a point makes operand text with two points. Such a conversion fault carries the
// program's name as its title, unlike a refused calculation, and quotes the whole stored text and
// not the 15 digits shown.
TEST_F(SumdeskForm, UnreadableOperandUsesTheProgramTitle) {
  click("Button26");
  click("Button11");
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].kind, Fault::Kind::Conversion);
  EXPECT_EQ(notices_[0].title, QStringLiteral("sumdesk"));
  EXPECT_EQ(notices_[0].text,
            QStringLiteral("'3.1415926535897932384626433832795.' is not a valid floating point value."));
  // The program carries on: clear and calculate again.
  click("Button29");
  click("Button7");
  EXPECT_EQ(display_->text(), shown("7"));
}

}  // namespace
}  // namespace sumdesk
