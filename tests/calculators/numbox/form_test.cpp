/*
 * Clicks the buttons of the real calculator window and reads its display label, to prove that
 * widgets, key indices and calculator are joined correctly. The fixture makes sure an application
 * exists before it builds and shows a new window for each test. Widgets are looked up by object
 * name, so these names are part of what the tests rely on.
 */
#include "numbox/form/numbox_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <set>
#include <string>

namespace {

// One application for the whole test program, made on first use so that listing the
// tests needs no display. It lives until the process ends.
void ensure_application() {
    if (QApplication::instance()) return;
    // QApplication keeps references to argc and argv, so they are static and outlive this
    // function.
    static int argc = 1;
    static char name[] = "numbox_form_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

class FormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensure_application();
        window_ = std::make_unique<numbox::NumboxWindow>();
        window_->show();
    }

    std::string display() const {
        auto* label = window_->findChild<QLabel*>(QStringLiteral("Label1"));
        // A missing label gives a text that no expected display equals, so the comparison fails
        // without dereferencing null.
        return label ? label->text().toStdString() : std::string("<missing>");
    }

    std::unique_ptr<numbox::NumboxWindow> window_;
};

// The steps form one running calculation: -789 + 456 = -333, minus 1 is -334, times 2 is -668, and
// divided by 3.0 is -222.6667. Two swapped keys would change a later display.
struct Step {
    int key;
    const char* display;
};

// Every one of the 18 keys once, in an order whose display proves each key did its own job.
constexpr Step kEveryKeyOnce[] = {
    {7, " 7"},    {8, " 7 8"},   {9, " 7 8 9"}, {17, "- 7 8 9"}, {12, "- 7 8 9"},   {4, " 4"},
    {5, " 4 5"},  {6, " 4 5 6"}, {13, "-333"},  {1, " 1"},       {14, "-334"},      {2, " 2"},
    {15, "-668"}, {3, " 3"},     {10, " 3."},   {0, " 3. 0"},    {11, "-222.6667"}, {16, "0"},
};

TEST_F(FormTest, StartsWithZeroAndFormCaption) {
    EXPECT_EQ(display(), "0");
    EXPECT_EQ(window_->windowTitle().toStdString(), "Form1");
}

TEST_F(FormTest, EveryKeyIsWiredByItsIndex) {
    std::set<int> clicked;
    for (const Step& step : kEveryKeyOnce) {
        auto* button =
            window_->findChild<QPushButton*>(QStringLiteral("Command1_%1").arg(step.key));
        // Stops the test here, since the click below needs a real button.
        ASSERT_NE(button, nullptr) << "key " << step.key;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(display(), step.display) << "after key " << step.key;
        clicked.insert(step.key);
    }
    // The set drops repeats, so 18 entries mean 18 different keys were clicked.
    EXPECT_EQ(clicked.size(), 18u);
}

TEST_F(FormTest, KeysAndDisplayLieInsideTheForm) {
    // Only direct children count, because their geometry is in the window's own coordinates and
    // can be compared with its rect.
    const auto children = window_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_EQ(children.size(), 19); // the display and 18 keys
    for (QWidget* child : children) {
        EXPECT_TRUE(window_->rect().contains(child->geometry()))
            << child->objectName().toStdString();
    }
}

TEST_F(FormTest, ClearKeyKeepsItsCaption) {
    auto* clear = window_->findChild<QPushButton*>(QStringLiteral("Command1_16"));
    ASSERT_NE(clear, nullptr);
    // The blanks between the two characters belong to the caption and must survive.
    EXPECT_EQ(clear->text(), QString::fromUtf8("清    除"));
}

} // namespace
