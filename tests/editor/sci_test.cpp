// The "sci" family in an engine made in the test process: real editors in a script
// window, driven by script statements, typed into and clicked.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>

#include "engine_fixture.h"

namespace {

using vyr::test::EngineTest;

// Window 1 ("grp", 400 x 300) holding editor 2 (300 x 200 at 10,10) with the text
// "hello"; "sci:notify" logs author:code:character of every notification.
constexpr const char* kEditor = R"(
event.load
  &w = window.create(1, grp, 0, 1, 1, 0, 0)
  window.&w.pos(60, 60, 400, 300)
  &made = sci.2.create(1, 10, 10, 300, 200)
  sci.2.sendmessage.ns(2181, 0, "hello")
event.end
event.sci:notify
  &a = sci.eventauthor()
  &c = sci.messagereceived()
  &k = sci.charreceived()
  &log = &log &a ":" &c ":" &k " "
event.end
event.clear
  &log = ""
event.end
)";

class SciTest : public EngineTest {
protected:
    // The body holds bare statements, which are wrapped into event.go here; events must hold whole
    // event blocks, since it is appended after that event's end. The body needs no newline at its
    // end.
    void run(const std::string& body, const std::string& events = "") {
        start(std::string(kEditor) + "event.go\n" + body + "\nevent.end\n" + events);
        // The editor comes from event.load, so the script is given time to settle before "go"
        // sends anything to it.
        settle(30);
        host_->engine.fire_event("go", false, -1, false);
        settle(20);
    }
    // The document's text, read back through the family.
    std::string text() {
        // The script must contain the block from read_event(), or there is no "read" handler to
        // fill &text. The variable is read with no settling in between, so this relies on the
        // handler having finished when fire_event returns.
        host_->engine.fire_event("read", false, -1, false);
        return var("text");
    }
    // Both limits are 1000, far above the texts read this way; a longer document would come back
    // cut and the comparison would fail.
    std::string read_event() { return "event.read\n  &text = sci.2.getstring(2182, 1000, 1000)\nevent.end\n"; }
    // Finds the widget by its type, not by its sci number, and gives null when the window is
    // missing or holds no editor. With several editors in a window it gives the first one found,
    // so a test that needs a certain one must tell them apart itself.
    QAbstractScrollArea* editor(int window = 1) {
        auto all = win(window) ? win(window)->findChildren<QAbstractScrollArea*>() : QList<QAbstractScrollArea*>();
        return all.isEmpty() ? nullptr : all.first();
    }
    void clear_log() { host_->engine.fire_event("clear", false, -1, false); }
    // Entries end in a space, so a space is put before the log and around the entry to match whole
    // entries only. "2:2001:9" is then not found in "2:2001:97 ", while an entry at the very start
    // of the log still is.
    bool logged(const std::string& entry) { return (" " + var("log")).find(" " + entry + " ") != std::string::npos; }
};

struct Row {
    const char* name;
    const char* body;      // statements of "go"; the result is &r
    const char* expected;  // &r
    const char* document;  // the editor's text afterwards
};

// SciTest already derives from the test base class, so only the parameter interface is added.
// TestWithParam would bring in that base a second time.
class SciMembers : public SciTest, public ::testing::WithParamInterface<Row> {};

TEST_P(SciMembers, GiveTheirResult) {
    run(GetParam().body, read_event());
    EXPECT_EQ(var("r"), GetParam().expected);
    // The document is compared as well because the result alone can't tell a refusal from success.
    // Inserting "X" answers "0", and so does a refused insert, but only the first leaves "Xhello".
    EXPECT_EQ(text(), GetParam().document);
}

// Each row starts from a new script with "hello" in editor 2, so rows don't depend on each other.
// In AddTextCountWithinText the caret goes to 5 and two characters of "abc" are added, giving
// "helloab". In ReplaceTargetUpToZero the target 0 to 5 is replaced by the whole of "bye", and the
// answer is its length, 3. In BalancedUndoGroup two inserts make "bahello", and a single undo
// brings back "hello" because they were grouped.
INSTANTIATE_TEST_SUITE_P(
    Sci, SciMembers,
    ::testing::Values(
        Row{"CreateAnswersOne", "&r = &made", "1", "hello"},
        Row{"TextLength", "&r = sci.2.sendmessage.nn(2183, 0, 0)", "5", "hello"},
        Row{"InsertTextAsText", "&r = sci.2.sendmessage.ns(2003, 0, \"X\")", "0", "Xhello"},
        Row{"AddTextCountWithinText", "sci.2.sendmessage.nn(2025, 5, 0)\n&r = sci.2.sendmessage.ns(2001, 2, \"abc\")", "0", "helloab"},
        Row{"ReplaceTargetUpToZero",
            "sci.2.sendmessage.nn(2190, 0, 0)\nsci.2.sendmessage.nn(2192, 5, 0)\n&r = sci.2.sendmessage.ns(2194, -1, \"bye\")",
            "3", "bye"},
        Row{"TextAsWordParameter", "sci.2.sendmessage.ss(4004, \"fold\", \"1\")\n&r = sci.2.sendmessage.sn(4010, \"fold\", 7)", "1", "hello"},
        Row{"TextAsWordParameterDefault", "&r = sci.2.sendmessage.sn(4010, \"nothing.set\", 7)", "7", "hello"},
        Row{"GetTextWhole", "&r = sci.2.getstring(2182, 100, 100)", "hello", "hello"},
        Row{"GetLineCutAtBuffer", "&r = sci.2.getstring(2153, 0, 3)", "hel", "hello"},
        Row{"GetStringZeroBuffer", "&r = sci.2.getstring(2182, 100, 0)", "", "hello"},
        Row{"GetSelectedText", "sci.2.sendmessage.nn(2160, 1, 4)\n&r = sci.2.getstring(2161, 0, 100)", "ell", "hello"},
        Row{"GetPropertyByTextKey", "sci.2.sendmessage.ss(4004, \"fold\", \"1\")\n&r = sci.2.getstring(4008, \"fold\", 10)", "1", "hello"},
        Row{"GetStringOfANonTextMessage", "&r = sci.2.getstring(2183, 0, 10)", "", "hello"},
        Row{"LengthAskedWithZeroBuffer", "&r = sci.2.sendmessage.nn(2153, 0, 0)", "5", "hello"},
        // Numbers where the component takes an address are refused and nothing is sent.
        Row{"RefusedSetTextNumber", "&r = sci.2.sendmessage.nn(2181, 0, 4096)", "0", "hello"},
        Row{"RefusedInsertNumber", "&r = sci.2.sendmessage.nn(2003, 0, 4096)", "0", "hello"},
        Row{"RefusedGetTextIntoScriptText", "&r = sci.2.sendmessage.ns(2182, 100, \"x\")", "0", "hello"},
        Row{"RefusedGetTextIntoNumber", "&r = sci.2.sendmessage.nn(2182, 100, 4096)", "0", "hello"},
        Row{"RefusedAddTextPastItsText", "&r = sci.2.sendmessage.ns(2001, 100, \"ab\")", "0", "hello"},
        Row{"RefusedAddTextNegativeCount", "&r = sci.2.sendmessage.ns(2001, -1, \"ab\")", "0", "hello"},
        Row{"RefusedFindTextStructure", "&r = sci.2.sendmessage.ns(2150, 0, \"hello\")", "0", "hello"},
        Row{"RefusedTextRangeNumber", "&r = sci.2.sendmessage.nn(2162, 0, 4096)", "0", "hello"},
        Row{"RefusedDocumentPointer", "&r = sci.2.sendmessage.nn(2358, 0, 4096)", "0", "hello"},
        Row{"RefusedPropertyNumbers", "&r = sci.2.sendmessage.nn(4004, 4096, 8192)", "0", "hello"},
        Row{"RefusedFontNumber", "&r = sci.2.sendmessage.nn(2056, 0, 4096)", "0", "hello"},
        // Numbers that would crash or stall the component are refused; fitting ones pass.
        Row{"GuardedStyleOutOfRange", "&r = sci.2.sendmessage.nn(2051, 2147483647, 0)", "0", "hello"},
        Row{"GuardedStyleInRange", "sci.2.sendmessage.nn(2055, 5, 17)\n&r = sci.2.sendmessage.nn(2485, 5, 0)", "17", "hello"},
        Row{"GuardedStyleFontLength", "&r = sci.2.sendmessage.nn(2486, -1, 0)", "0", "hello"},
        Row{"GuardedStyleFontText", "&r = sci.2.getstring(2486, -1, 10)", "", "hello"},
        Row{"GuardedLineState", "&r = sci.2.sendmessage.nn(2092, -1, 5)", "0", "hello"},
        Row{"LineStateInRange", "sci.2.sendmessage.nn(2092, 0, 5)\n&r = sci.2.sendmessage.nn(2093, 0, 0)", "5", "hello"},
        Row{"GuardedUnbalancedEndUndo", "&r = sci.2.sendmessage.nn(2079, 0, 0)", "0", "hello"},
        Row{"BalancedUndoGroup",
            "sci.2.sendmessage.nn(2078, 0, 0)\nsci.2.sendmessage.ns(2003, 0, \"a\")\nsci.2.sendmessage.ns(2003, 0, \"b\")\n"
            "sci.2.sendmessage.nn(2079, 0, 0)\nsci.2.sendmessage.nn(2176, 0, 0)\n&r = sci.2.sendmessage.nn(2016, 0, 0)",
            "1", "hello"},
        Row{"GuardedAutoCompleteInactive", "&r = sci.2.sendmessage.nn(2104, 0, 0)", "0", "hello"},
        Row{"GuardedSelectionIndex", "&r = sci.2.sendmessage.nn(2576, 100000, 1)", "0", "hello"},
        Row{"SelectionIndexInRange", "sci.2.sendmessage.nn(2576, 0, 3)\n&r = sci.2.sendmessage.nn(2577, 0, 0)", "3", "hello"},
        Row{"GuardedWordStartFar", "&r = sci.2.sendmessage.nn(2266, 2147483647, 0)", "0", "hello"},
        Row{"GuardedScrollWidthZero", "&r = sci.2.sendmessage.nn(2274, 0, 0)", "0", "hello"},
        Row{"GuardedIndentationHuge", "&r = sci.2.sendmessage.nn(2126, 0, 2147483647)", "0", "hello"},
        Row{"GuardedStylingLength", "&r = sci.2.sendmessage.nn(2033, 2147483647, 0)", "0", "hello"},
        Row{"GuardedIndexFromLine", "&r = sci.2.sendmessage.nn(2714, -1, 0)", "0", "hello"},
        // Editors that do not exist answer "0" to every form.
        Row{"MissingEditorNumbers", "&r = sci.9.sendmessage.nn(2183, 0, 0)", "0", "hello"},
        Row{"MissingEditorTexts", "&r = sci.9.sendmessage.ss(2181, \"a\", \"b\")", "0", "hello"},
        Row{"MissingEditorTextNumber", "&r = sci.9.sendmessage.sn(2183, \"a\", 1)", "0", "hello"},
        Row{"MissingEditorNumberText", "&r = sci.9.sendmessage.ns(2181, 0, \"b\")", "0", "hello"},
        Row{"MissingEditorNoForm", "&r = sci.9.sendmessage(2183, 0, 0)", "0", "hello"},
        Row{"NegativeEditor", "&n = -1\n&r = sci.&n.sendmessage.ns(2181, 0, \"x\")", "0", "hello"},
        Row{"HugeEditor", "&r = sci.1000000.sendmessage.nn(2183, 0, 0)", "0", "hello"},
        Row{"CreateNegativeEditor", "&n = -1\n&r = sci.&n.create(1, 0, 0)", "0", "hello"},
        Row{"CreateHugeEditor", "&r = sci.1000000.create(1, 0, 0)", "0", "hello"},
        Row{"CreateOnBadWindow", "&r = sci.3.create(77, 0, 0)", "0", "hello"},
        Row{"GetStringOfMissingEditor", "&r = sci.9.getstring(2182, 100, 100)", "", "hello"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SciTest, CreateOnBadWindowReportsIt) {
    // The table checks the "0" this call answers; here it is the message left for the script's
    // user that counts.
    run("sci.3.create(77, 0, 0)");
    EXPECT_EQ(last_message(), "The window index is invalid.");
}

TEST_F(SciTest, EditorIsAVisibleChildAtItsPlace) {
    // Editor 4 is created without a size and so shows the default, while editor 2 is moved and
    // resized from the 10, 10, 300, 200 it got at load.
    run("sci.4.create(1, 50, 60)\nsci.2.pos(5, 6, 150, 120)");
    QAbstractScrollArea* e = editor();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isVisible());
    const auto all = win(1)->findChildren<QAbstractScrollArea*>();
    ASSERT_EQ(all.size(), 2);
    // The places are checked as a set, since the order in which the children are found says
    // nothing about their sci numbers.
    QList<QRect> places{all[0]->geometry(), all[1]->geometry()};
    EXPECT_TRUE(places.contains(QRect(5, 6, 150, 120)));
    EXPECT_TRUE(places.contains(QRect(50, 60, 200, 200)));  // the default size
}

TEST_F(SciTest, CreatingUnderAUsedNumberReplacesTheEditor) {
    run("sci.2.create(1, 0, 0)\nsci.2.create(1, 0, 0)\n&r = sci.2.sendmessage.nn(2183, 0, 0)");
    // A widget given to deleteLater stays a child of its window until its DeferredDelete event is
    // delivered. Delivering those events first means that, of the three editors made under number
    // 2, only one still in use can be counted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(win(1)->findChildren<QAbstractScrollArea*>().size(), 1);
    EXPECT_EQ(var("r"), "0");  // the new editor is empty
}

TEST_F(SciTest, TypingFiresNotifyWithTheEditorAndTheCharacter) {
    // The caret is put at 5, behind "hello", so that the typed characters are appended, and the
    // editor has the focus before any key arrives.
    run("sci.2.setfocus()\nsci.2.sendmessage.nn(2025, 5, 0)", read_event());
    QAbstractScrollArea* e = editor();
    ASSERT_NE(e, nullptr);
    // Setting the text and moving the caret may already have logged notifications. Emptying the
    // log makes sure that the entries found below come from the typing.
    clear_log();
    QTest::keyClicks(e, "ab");
    settle(50);
    // The last field is the character code: 97 for "a" and, next, 98 for "b".
    EXPECT_TRUE(logged("2:2001:97")) << var("log");
    EXPECT_TRUE(logged("2:2001:98")) << var("log");
    EXPECT_TRUE(logged("2:2008:0")) << var("log");  // modified
    EXPECT_TRUE(logged("2:2007:0")) << var("log");  // update UI
    EXPECT_EQ(text(), "helloab");
}

// Other notifications the family passes on, each caused for real.
TEST_F(SciTest, SavePointMarginAndKeyNotifications) {
    // Margin 1 (symbols) 30 pixels wide and sensitive to clicks.
    run("sci.2.sendmessage.nn(2242, 1, 30)\nsci.2.sendmessage.nn(2246, 1, 1)\n&log = \"\"\n"
        "sci.2.sendmessage.ns(2001, 1, \"x\")\nsci.2.sendmessage.nn(2014, 0, 0)");
    // The script empties the log just before its last two messages, so this entry can't stem from
    // the setup at load.
    EXPECT_TRUE(logged("2:2002:0")) << var("log");  // save point reached
    QAbstractScrollArea* e = editor();
    ASSERT_NE(e, nullptr);
    // A scroll area receives its mouse events through its viewport, so the click goes there, while
    // keys go to the editor itself. At x 5 the click is well inside the 30 pixels given to the
    // margin.
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    settle(30);
    EXPECT_TRUE(logged("2:2010:0")) << var("log");  // margin click
    QTest::keyClick(e, Qt::Key_F5);
    settle(30);
    // Only the editor and the notification are compared here; the third field is left open.
    EXPECT_NE(var("log").find("2:2005:"), std::string::npos) << var("log");  // a key it did not use
    // The save point was reached above, so the next change leaves it. The log is emptied first so
    // that an earlier entry for leaving it can't pass for this one.
    clear_log();
    QTest::keyClicks(e, "y");
    settle(30);
    EXPECT_TRUE(logged("2:2003:0")) << var("log");  // save point left
}

// Keys the window system would use for navigation are the editor's commands.
struct KeyRow {
    const char* name;
    int caret;  // where the caret starts
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Compared as one string, so "5,6,0" means caret 5 with the anchor left at 6, a selection of
    // one character, and no scrolling.
    const char* caret_anchor_first;  // caret, anchor, first visible line
    const char* line1;               // line 1 afterwards
};

class SciKeys : public SciTest, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(SciKeys, MoveAndEditAsTheEditorsCommands) {
    // Fifty lines ("one two", then "three"), line 0 on top.
    run("sci.2.sendmessage.nn(2031, 2, 0)\nsci.2.sendmessage.ns(2181, 0, \"one two\")\n"
        "sci.2.sendmessage.nn(2318, 0, 0)\nfor(&i, 0, 50)\n  sci.2.sendmessage.nn(2329, 0, 0)\n"
        "  sci.2.sendmessage.ns(2001, 5, \"three\")\nfor.next\n"
        "sci.2.sendmessage.nn(2025, " + std::to_string(GetParam().caret) + ", 0)\n"
        "sci.2.sendmessage.nn(2613, 0, 0)\nsci.2.setfocus()",
        "event.where\n  &where = sci.2.sendmessage.nn(2008, 0, 0) \",\" sci.2.sendmessage.nn(2009, 0, 0) "
        "\",\" sci.2.sendmessage.nn(2152, 0, 0)\n  &line = sci.2.getstring(2153, 1, 100)\nevent.end\n");
    QAbstractScrollArea* e = editor();
    ASSERT_NE(e, nullptr);
    QTest::keyClick(e, GetParam().key, GetParam().modifiers);
    settle(20);
    host_->engine.fire_event("where", false, -1, false);
    EXPECT_EQ(var("where"), GetParam().caret_anchor_first);
    EXPECT_EQ(var("line"), GetParam().line1);
}

INSTANTIATE_TEST_SUITE_P(
    Sci, SciKeys,
    // Horizontal moves start in "one tw|o"; vertical ones at the start of line 1, where
    // the column the caret keeps is 0 whatever the layout.
    ::testing::Values(KeyRow{"Left", 6, Qt::Key_Left, {}, "5,5,0", "three\n"},
                      KeyRow{"Right", 6, Qt::Key_Right, {}, "7,7,0", "three\n"},
                      KeyRow{"ShiftLeft", 6, Qt::Key_Left, Qt::ShiftModifier, "5,6,0", "three\n"},
                      KeyRow{"ControlLeft", 6, Qt::Key_Left, Qt::ControlModifier, "4,4,0", "three\n"},
                      KeyRow{"ControlShiftLeft", 6, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier, "4,6,0", "three\n"},
                      KeyRow{"Up", 8, Qt::Key_Up, {}, "0,0,0", "three\n"},
                      KeyRow{"Down", 8, Qt::Key_Down, {}, "14,14,0", "three\n"},
                      KeyRow{"ShiftDown", 8, Qt::Key_Down, Qt::ShiftModifier, "14,8,0", "three\n"},
                      KeyRow{"ControlDownScrolls", 8, Qt::Key_Down, Qt::ControlModifier, "8,8,1", "three\n"},
                      KeyRow{"TabIndents", 8, Qt::Key_Tab, {}, "9,9,0", "\tthree\n"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SciTest, EditorOfAClosedWindowAnswersZero) {
    // The window is closed by the script itself, so the statements after it run in the same event
    // with the editor's number still in use by the script. The pos and setfocus calls have no
    // result to compare; they are there to be run against the closed window.
    run("window.1.close()\n&r = sci.2.sendmessage.ns(2181, 0, \"x\")\n&s = sci.2.getstring(2182, 10, 10)\n"
        "sci.2.pos(0, 0, 10, 10)\nsci.2.setfocus()");
    EXPECT_EQ(var("r"), "0");
    EXPECT_EQ(var("s"), "");
    EXPECT_FALSE(host_->windows.occupied(1));
}

TEST_F(SciTest, WindowClosedFromItsOwnNotifyHandler) {
    // This script stands on its own because its sci:notify handler has to close the window instead
    // of keeping a log. The insert in "go" changes the text and so causes a notification, whose
    // handler closes the window that holds the notifying editor.
    start(R"(
event.load
  &w = window.create(1, grp, 0, 1, 1, 0, 0)
  sci.2.create(1, 0, 0)
event.end
event.sci:notify
  window.1.close()
  &after = "ran"
event.end
event.go
  sci.2.sendmessage.ns(2003, 0, "x")
event.end
)");
    settle(30);
    host_->engine.fire_event("go", false, -1, false);
    // Leaves time for work still queued after the close, such as the removal of widgets, so that
    // trouble there shows up within this test.
    settle(50);
    // The variable is set after the close statement, so this shows that the handler ran on to its
    // end although its own window was gone.
    EXPECT_EQ(var("after"), "ran");
    EXPECT_FALSE(host_->windows.occupied(1));
}

}  // namespace
