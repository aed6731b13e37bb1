// The menu family in an engine made in the test process: its members' results, menus
// shown on real windows and items chosen with the keyboard and the pointer.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "engine_fixture.h"

namespace {

using vyr::test::EngineTest;

// Window 1 ("grp", 300 x 200 at 60,60) and pop-up menu 1: items 10 to 13 in every state,
// with menu 2 ("More", item 20) inside it.
constexpr const char* kMenus = R"(
event.load
  &w = window.create(1, grp, 0, 1, 1, 0, 0)
  window.&w.pos(60, 60, 300, 200)
  menu.popup.create(1)
  menu.add.item(1, 10, "Open")
  menu.add.item(1, 11, "Save", 1)
  menu.add.item(1, 12, "Gray", 0, 0, 1)
  menu.add.item(1, 13, "Off", 0, 1)
  menu.add.separator(1)
  menu.popup.create(2)
  menu.add.item(2, 20, "Inner")
  menu.add.popup(1, 2, "More")
event.end
)";

// The tests drive the engine only through script text. `run` blocks while a pop-up is shown, so
// whatever is to be done with an open menu must be handed to `when_open` before `run` is called.
class MenuTest : public EngineTest {
protected:
    // Starts the engine with the menus above and `events`, then runs "go" with `body`.
    void run(const std::string& body, const std::string& events = "") {
        // `body` may leave off its last line break, because one is added before `event.end`.
        // `events` is appended as it stands and so must hold complete event blocks.
        start(std::string(kMenus) + "event.go\n" + body + "\nevent.end\n" + events);
        // The loop gets 30 ms between `event.load` and "go", so window 1 can settle on screen
        // before a body shows menus on it.
        settle(30);
        host_->engine.fire_event("go", false, -1, false);
    }
    // Calls `act` with the pop-up menu once it is open (the statement that opened it is
    // still running), then lets the loop run.
    static void when_open(std::function<void(QMenu*)> act) {
        // The chain of timers outlives this call, which returns before any of them fires, so the
        // function is held by a shared pointer that each callback copies.
        auto poll = std::make_shared<std::function<void(int)>>();
        *poll = [act, poll](int tries) {
            // Qt keeps open pop-ups as a stack and this is the top one. A call made once a
            // sub-menu is open therefore gets the sub-menu and not its parent.
            auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (open && open->isVisible()) {
                // No new timer is started after this, so each call to `when_open` handles one
                // pop-up at most.
                act(open);
            } else if (tries > 0) {
                // Starting from 100 tries there are 101 looks 20 ms apart, about two seconds.
                // After that the chain ends quietly without calling `act`, so a test has to check
                // something that `act` brings about.
                QTimer::singleShot(20, [poll, tries] { (*poll)(tries - 1); });
            }
        };
        QTimer::singleShot(20, [poll] { (*poll)(100); });
    }
    // Counts across the whole process, hidden menus and those waiting for deferred deletion
    // included. Compare two counts; a single one says little.
    static int menus_alive() {
        int n = 0;
        for (QWidget* w : QApplication::allWidgets())
            if (qobject_cast<QMenu*>(w)) ++n;
        return n;
    }
    // Null stands both for a window that is gone and for a window without a bar, so tests assert
    // the result before using it.
    QMenuBar* bar(int window) { return win(window) ? win(window)->findChild<QMenuBar*>() : nullptr; }
};

struct Row {
    const char* name;
    const char* body;      // statements of "go"; the result is &r
    const char* expected;  // "" is no value
};

// `MenuTest` already brings the test base class, so only the parameter interface is added here.
class MenuMembers : public MenuTest, public ::testing::WithParamInterface<Row> {};

// Each row gets its own fixture, so a row that destroys or replaces menu 1 has no effect on the
// next one.
TEST_P(MenuMembers, GiveTheirResult) {
    run(GetParam().body);
    EXPECT_EQ(var("r"), GetParam().expected);
}

// `checked` and `enabled` answer with the state from before the call, so a row about an effect
// calls twice and reads the second answer. Item 11 is made checked; after `checked(1, 11, "")` the
// next call gives 0, which proves the first one unchecked it. A missing item, an unused menu
// number or a bad window gives 0, while a negative or huge number gives no value at all.
INSTANTIATE_TEST_SUITE_P(
    Menu, MenuMembers,
    ::testing::Values(
        Row{"CheckedReportsUncheckedBefore", "&r = menu.item.checked(1, 10, 1)", "0"},
        Row{"CheckedReportsCheckedBefore", "menu.item.checked(1, 10, 1)\n&r = menu.item.checked(1, 10, 0)", "1"},
        Row{"CheckedWithEmptyUnchecks", "menu.item.checked(1, 11, \"\")\n&r = menu.item.checked(1, 11, 1)", "0"},
        Row{"CheckedOnlyOnOne", "menu.item.checked(1, 11, 2)\n&r = menu.item.checked(1, 11, 1)", "0"},
        Row{"CheckedOfMissingItem", "&r = menu.item.checked(1, 99, 1)", "0"},
        Row{"CheckedFindsSubMenuItems", "menu.item.checked(1, 20, 1)\n&r = menu.item.checked(2, 20, 0)", "1"},
        Row{"EnabledOfEnabledItem", "&r = menu.item.enabled(1, 10, 0)", "1"},
        Row{"EnabledOfGrayedItem", "&r = menu.item.enabled(1, 12, 1)", "0"},
        Row{"EnabledOfDisabledItem", "&r = menu.item.enabled(1, 13, 1)", "0"},
        Row{"EnabledEmptyEnables", "menu.item.enabled(1, 12, \"\")\n&r = menu.item.enabled(1, 12, 1)", "1"},
        Row{"EnabledTwoDisables", "menu.item.enabled(1, 10, 2)\n&r = menu.item.enabled(1, 10, 1)", "0"},
        Row{"EnabledOfMissingItem", "&r = menu.item.enabled(1, 99, 1)", "0"},
        Row{"EnabledOfEmptyNumber", "&r = menu.item.enabled(7, 10, 1)", "0"},
        Row{"RadioChecksOneOfTheRange", "menu.item.radio(1, 10, 13, 12)\n&r = menu.item.checked(1, 12, 1)", "1"},
        Row{"RadioUnchecksTheOthers", "menu.item.radio(1, 10, 13, 12)\n&r = menu.item.checked(1, 11, 1)", "0"},
        Row{"GetItemBeforeAnyChoice", "&r = menu.getitem()", "0"},
        Row{"DestroyForgetsItems", "menu.destroy(1)\n&r = menu.item.checked(1, 10, 1)", "0"},
        Row{"CreateAgainReplaces", "menu.popup.create(1)\n&r = menu.item.enabled(1, 10, 1)", "0"},
        Row{"NegativeNumberRefused", "&r = menu.item.checked(-1, 10, 1)", ""},
        Row{"HugeNumberRefused", "menu.popup.create(1000000)\n&r = menu.item.enabled(1000000, 10, 1)", ""},
        Row{"SetWithHugeNumberRefused", "&r = menu.set(1, 1000000)", ""},
        Row{"SetOnBadWindow", "&r = menu.set(77, 1)", "0"}),
    [](const auto& row) { return std::string(row.param.name); });

// The table checks the result 0 of this same call; here the message it leaves behind is checked.
TEST_F(MenuTest, SetOnBadWindowReportsIt) {
    run("menu.set(77, 1)");
    EXPECT_EQ(last_message(), "The window index is invalid.");
}

TEST_F(MenuTest, PopupShowsTheItemsWithTheirMarksAndStates) {
    struct Seen {
        QStringList texts;
        QList<bool> checked, enabled;
    };
    // Shared with the callback, which runs from a timer while `run` is still blocked in the show
    // statement.
    auto seen = std::make_shared<Seen>();
    when_open([seen](QMenu* m) {
        for (QAction* a : m->actions()) {
            // A separator is an action too. Skipping it keeps the three lists at five entries in
            // step with each other.
            if (a->isSeparator()) continue;
            seen->texts << a->text();
            seen->checked << a->isChecked();
            seen->enabled << a->isEnabled();
        }
        // Closing ends the show statement; until then `run` does not return.
        m->close();
    });
    run("menu.popup.show(1, 1, 100, 100)");
    // "More" is the entry of menu 2 inside menu 1. Items 12 and 13 are turned off through
    // different arguments of `menu.add.item`, yet both end up as disabled actions.
    EXPECT_EQ(seen->texts, QStringList({"Open", "Save", "Gray", "Off", "More"}));
    EXPECT_EQ(seen->checked, QList<bool>({false, true, false, false, false}));
    EXPECT_EQ(seen->enabled, QList<bool>({true, true, false, false, true}));
}

// Alignment words move the menu's corner relative to the point given.
TEST_F(MenuTest, PopupAlignmentPlacesTheMenu) {
    auto where = std::make_shared<std::vector<QRect>>();
    // One callback per show statement. Whichever looks first records the open menu and closes it,
    // which lets the script reach the next statement and leaves the other callbacks for the later
    // menus.
    for (int i = 0; i < 3; ++i)
        when_open([where](QMenu* m) {
            where->push_back(m->geometry());
            m->close();
        });
    run("menu.popup.show(1, 1, 400, 300)\n"
        "menu.popup.show(1, 1, 400, 300, right, bottom)\n"
        "menu.popup.show(1, 1, 400, 300, center, center)");
    ASSERT_EQ(where->size(), 3u);
    EXPECT_EQ((*where)[0].topLeft(), QPoint(400, 300));
    // `QRect::right()` is left + width - 1, so a menu whose right edge lies at x = 400 answers
    // 399; the same holds for `bottom()`.
    EXPECT_EQ((*where)[1].right() + 1, 400);
    EXPECT_EQ((*where)[1].bottom() + 1, 300);
    // A menu with an odd or even size cannot always be centred on an exact pixel, hence the
    // tolerance of 2.
    EXPECT_NEAR((*where)[2].center().x(), 400, 2);
    EXPECT_NEAR((*where)[2].center().y(), 300, 2);
}

TEST_F(MenuTest, ChoosingAPopupItemFiresClickAfterTheStatement) {
    when_open([](QMenu* m) {
        QTest::keyClick(m, Qt::Key_Down);  // Open
        QTest::keyClick(m, Qt::Key_Down);  // Save
        QTest::keyClick(m, Qt::Key_Return);
    });
    // `during` is read by the statement right after the show, while "go" is still running. It must
    // be 0 because the choice is not delivered until later.
    run("menu.popup.show(1, 1, 100, 100)\n&during = menu.getitem()",
        "event.menu:click:grp\n  &clicked = menu.getitem()\nevent.end\n");
    // "go" has ended by now; the click event fires while the loop turns here.
    settle(50);
    EXPECT_EQ(var("during"), "0");
    EXPECT_EQ(var("clicked"), "11");
}

TEST_F(MenuTest, SubMenuItemReachesTheOwner) {
    when_open([](QMenu* m) {
        // The sub-menu is the last thing `kMenus` adds to menu 1, so it is the last action.
        m->setActiveAction(m->actions().last());  // More
        QTest::keyClick(m, Qt::Key_Right);
        // Asked for only after Right has opened menu 2, so the top pop-up is now the sub-menu. It
        // has a single item, so Down can only land on "Inner".
        when_open([](QMenu* sub) {
            QTest::keyClick(sub, Qt::Key_Down);
            QTest::keyClick(sub, Qt::Key_Return);
        });
    });
    run("menu.popup.show(1, 1, 100, 100)", "event.menu:click:grp\n  &clicked = menu.getitem()\nevent.end\n");
    settle(50);
    EXPECT_EQ(var("clicked"), "20");
}

// An invalid owner is the main window: the click then fires without window 1's group.
TEST_F(MenuTest, PopupWithBadOwnerBelongsToTheMainWindow) {
    when_open([](QMenu* m) {
        QTest::keyClick(m, Qt::Key_Down);
        QTest::keyClick(m, Qt::Key_Return);
    });
    // Both handlers are present so that the result tells which one ran.
    run("menu.popup.show(99, 1, 100, 100)",
        "event.menu:click\n  &main = menu.getitem()\nevent.end\n"
        "event.menu:click:grp\n  &grp = menu.getitem()\nevent.end\n");
    settle(50);
    EXPECT_EQ(var("main"), "10");
    EXPECT_EQ(var("grp"), "<none>");
}

TEST_F(MenuTest, GrayedItemCannotBeChosen) {
    when_open([](QMenu* m) {
        // Index 2 is item 12, because the separator comes after the first four items.
        m->setActiveAction(m->actions()[2]);  // Gray
        QTest::keyClick(m, Qt::Key_Return);
        // Return on a disabled item chooses nothing, so the menu has to be closed here for the
        // show statement to end.
        m->close();
    });
    run("menu.popup.show(1, 1, 100, 100)", "event.menu:click:grp\n  &clicked = menu.getitem()\nevent.end\n");
    settle(50);
    EXPECT_EQ(var("clicked"), "<none>");
}

// Menu 3 is the bar and menu 4 its pull-down. The text relies on window 1 from `kMenus` and ends
// with a line break, so further statements can be appended directly.
constexpr const char* kBar = R"(
  menu.create(3)
  menu.popup.create(4)
  menu.add.item(4, 40, "Quit")
  menu.add.item(4, 41, "Close window")
  menu.add.popup(3, 4, "File")
  menu.set(1, 3)
)";

TEST_F(MenuTest, BorderlessWindowShowsItsBarAcrossTheTop) {
    run(kBar);
    settle(30);
    QMenuBar* b = bar(1);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->geometry().topLeft(), QPoint(0, 0));
    // The width given to window 1 by `kMenus`.
    EXPECT_EQ(b->width(), 300);
    // Only the pull-down itself is an entry of the bar; items 40 and 41 belong to menu 4.
    ASSERT_EQ(b->actions().size(), 1);
    EXPECT_EQ(b->actions()[0]->text(), "File");
}

TEST_F(MenuTest, BarFollowsItemsAddedLaterAndTheWindowWidth) {
    // Both statements come after `menu.set`, so the bar has to pick up a new entry and a new width
    // while it is already attached.
    run(std::string(kBar) + "  menu.add.item(3, 30, \"Help\")\n  window.1.pos(60, 60, 420, 200)");
    settle(50);
    QMenuBar* b = bar(1);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->actions().size(), 2);
    EXPECT_EQ(b->actions()[1]->text(), "Help");
    EXPECT_EQ(b->width(), 420);
}

TEST_F(MenuTest, ClickingTheBarAndChoosingFiresOnTheWindow) {
    run(kBar, "event.menu:click:grp\n  &clicked = menu.getitem()\nevent.end\n");
    settle(30);
    QMenuBar* b = bar(1);
    ASSERT_NE(b, nullptr);
    // Set up before the click so that the look-out is already running when the pull-down opens.
    when_open([](QMenu* m) {
        QTest::keyClick(m, Qt::Key_Down);
        QTest::keyClick(m, Qt::Key_Return);
    });
    QTest::mouseClick(b, Qt::LeftButton, {}, b->actionGeometry(b->actions()[0]).center());
    // The click does not wait for a choice as `menu.popup.show` does. The opening, the look-out's
    // keys and the click event all have to fit into this wait.
    settle(300);
    EXPECT_EQ(var("clicked"), "40");
}

TEST_F(MenuTest, WindowClosedFromItsOwnClickHandler) {
    run(kBar, "event.menu:click:grp\n  window.1.close()\n  &after = \"ran\"\nevent.end\n");
    settle(30);
    QMenuBar* b = bar(1);
    ASSERT_NE(b, nullptr);
    when_open([](QMenu* m) {
        QTest::keyClick(m, Qt::Key_Down);
        // The second Down moves on to item 41; the handler closes the window for any item.
        QTest::keyClick(m, Qt::Key_Down);
        QTest::keyClick(m, Qt::Key_Return);
    });
    QTest::mouseClick(b, Qt::LeftButton, {}, b->actionGeometry(b->actions()[0]).center());
    settle(300);
    // The statement after `window.1.close()` must still run. The pointer `b` is not used after the
    // click, since its window has been closed.
    EXPECT_EQ(var("after"), "ran");
    EXPECT_FALSE(host_->windows.occupied(1));
}

TEST_F(MenuTest, MenuOfAClosedWindowServesAnotherWindow) {
    run(std::string(kBar) +
            "  window.1.close()\n"
            "  &w2 = window.create(1, other, 0, 1, 1, 0, 0)\n"
            "  window.&w2.pos(60, 60, 200, 100)\n"
            "  menu.add.item(3, 31, \"Edit\")\n"
            "  menu.set(&w2, 3)\n"
            "  &r = menu.item.checked(3, 40, 1)");
    settle(30);
    const int w2 = std::stoi(var("w2"));
    QMenuBar* b = bar(w2);
    ASSERT_NE(b, nullptr);
    // "File" was added before window 1 closed and "Edit" after it, so the menu kept its old
    // entries and still took new ones.
    ASSERT_EQ(b->actions().size(), 2);
    EXPECT_EQ(b->actions()[1]->text(), "Edit");
    EXPECT_EQ(var("r"), "0");
}

TEST_F(MenuTest, SetWithAnEmptyNumberTakesTheBarAway) {
    run(std::string(kBar) + "  menu.set(1, 9)");
    settle(30);
    QMenuBar* b = bar(1);
    // Removing the bar and merely hiding it are both accepted.
    EXPECT_TRUE(b == nullptr || !b->isVisible());
}

TEST_F(MenuTest, DestroyingTheBarsMenuEmptiesTheWindowsBar) {
    run(std::string(kBar) + "  menu.destroy(3)");
    settle(30);
    QMenuBar* b = bar(1);
    EXPECT_TRUE(b == nullptr || !b->isVisible());
}

// Making a menu again under the same number, many times, keeps one menu alive; numbers
// out of range make none.
TEST_F(MenuTest, CreatingUnderAUsedNumberLeaksNothing) {
    // `start` is used instead of `run` because the count has to be taken between `event.load` and
    // "go".
    start(std::string(kMenus) +
          "event.go\n  for(&i, 1, 50)\n    menu.popup.create(1)\n    menu.add.item(1, &i, \"x\")\n"
          "  for.next\n  menu.popup.create(1000000)\n  menu.create(-1)\nevent.end\n");
    settle(30);
    const int before = menus_alive();
    // Menus 1 and 2 must already be counted, or an unchanged count below would prove nothing.
    ASSERT_GE(before, 2);
    host_->engine.fire_event("go", false, -1, false);
    // A widget given to `deleteLater` stays alive until this event is delivered, and replaced
    // menus would otherwise still be counted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(menus_alive(), before);
}

TEST_F(MenuTest, MenuCannotContainItself) {
    // Item 10 is checked first so that the answer is telling: if menu 2 contained menu 1, the
    // search through sub-menus would find the item and give 1.
    run("menu.item.checked(1, 10, 1)\nmenu.add.popup(2, 1, \"Loop\")\nmenu.add.popup(1, 1, \"Self\")\n"
        "&r = menu.item.checked(2, 10, 0)");
    // Menu 2 is inside menu 1: putting 1 into 2 is refused, so 2 does not reach item 10.
    EXPECT_EQ(var("r"), "0");
}

}  // namespace
