// The input box of a script window: its text in both forms, its selection in script
// positions, its options, and the events of synthetic keys and clicks.
#include <QClipboard>
#include <QScrollBar>
#include <functional>

#include "controls_fixture.h"

namespace vyr::test {
namespace {

using gui::InputBox;

// The script has no statement that creates the box; naming one option is enough for box() to find
// it. The size checked here is also what a later pos without a size keeps.
TEST_F(ControlsTest, BoxStartsHiddenInTheFormsLook) {
    start_window("  inputbox.&w.wordwrap(1)");
    InputBox* b = box();
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(b->parentWidget(), win(1));
    EXPECT_EQ(b->geometry(), QRect(0, 0, 65, 25));
    EXPECT_EQ(b->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(b->focusPolicy(), Qt::ClickFocus);
    // The size is set in pixels, so pixelSize is the value to read; the text.size option works in
    // points instead.
    EXPECT_EQ(b->font().pixelSize(), 11);
}

// ---- text and selection, as scripts read them ----

struct TextCase {
    const char* name;
    // Placed inside the load event after the window is made, so &w already holds the window's
    // index.
    const char* statements;
    const char* variable;
    // A std::string, so that it compares by content with the variable.
    std::string expected;
};

class BoxText : public ControlsTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(BoxText, ScriptReadsWhatTheStatementsLeft) {
    start_window(GetParam().statements);
    EXPECT_EQ(var(GetParam().variable), GetParam().expected);
    // Catches a statement that was refused with an error even though the variable happens to hold
    // the right text.
    EXPECT_EQ(last_message(), "");
}

// Positions count a line break as two, CR and LF. In "ab^^cd", select(1, 4) covers b, CR, LF and
// c, and position 5 is the d. Out-of-range values are clamped: start -5 becomes 0, length -2
// becomes 0, and a huge start becomes 7, the end of "abcdefg". With start 4 and length 2147483647
// the sum no longer fits 32 bits, so the end cannot come from plain int addition. Cutting b from
// "abc" leaves the caret between a and c, and two pastes give "abbc".
INSTANTIATE_TEST_SUITE_P(
    Members, BoxText,
    ::testing::Values(
        TextCase{"ListFillsLinesReadWithCrLf", "  inputbox.&w.text.set.list(a^^b^^c)\n  &r = inputbox.&w.text()", "r",
                 "a\r\nb\r\nc"},
        TextCase{"ListFormReadsBack", "  inputbox.&w.text.set.list(a^^b^^c)\n  &r = inputbox.&w.text.get.list()", "r",
                 "a^^b^^c"},
        TextCase{"AnyThirdWordReadsTheText", "  inputbox.&w.text.set(abc)\n  &r = inputbox.&w.text.whatever()", "r",
                 "abc"},
        TextCase{"LineFeedsAloneBecomeCrLf", "  &t = str.char(65)str.char(10)str.char(66)\n  inputbox.&w.text.set(&t)\n"
                                             "  &r = inputbox.&w.text.get.list()",
                 "r", "A^^B"},
        TextCase{"SelectionTextAnswersTheSelection", "  inputbox.&w.text.set(abcdefg)\n  inputbox.&w.select(2, 3)\n"
                                                     "  &r = inputbox.&w.selection.text()",
                 "r", "cde"},
        TextCase{"SelectionTextReplacesIt", "  inputbox.&w.text.set(abcdefg)\n  inputbox.&w.select(2, 3)\n"
                                            "  inputbox.&w.selection.text(x)\n  &r = inputbox.&w.text()",
                 "r", "abxfg"},
        TextCase{"SelectionLenAfterSelect", "  inputbox.&w.text.set(abcdefg)\n  inputbox.&w.select(2, 3)\n"
                                            "  &r = inputbox.&w.selection.len()",
                 "r", "3"},
        TextCase{"LineBreakCountsTwo", "  inputbox.&w.text.set.list(ab^^cd)\n  inputbox.&w.select(1, 4)\n"
                                       "  &r = inputbox.&w.selection.text.get.list()",
                 "r", "b\r\nc"},
        TextCase{"StartAfterABreak", "  inputbox.&w.text.set.list(ab^^cd)\n  inputbox.&w.select(5, 1)\n"
                                     "  &a = inputbox.&w.selection.start()\n  &b = inputbox.&w.selection.text()\n  &r = &a|&b",
                 "r", "5|d"},
        TextCase{"SelectionStartSetMovesTheCaret", "  inputbox.&w.text.set(abcdefg)\n  inputbox.&w.selection.start(4)\n"
                                                   "  inputbox.&w.selection.len(2)\n  &r = inputbox.&w.selection.text()",
                 "r", "ef"},
        TextCase{"SelectionClearDeletes", "  inputbox.&w.text.set(abcdefg)\n  inputbox.&w.select(0, 3)\n"
                                          "  inputbox.&w.selection.clear\n  &r = inputbox.&w.text()",
                 "r", "defg"},
        TextCase{"NegativeStartIsTheStart", "  inputbox.&w.text.set(abcdefg)\n  inputbox.&w.select(-5, 2)\n"
                                            "  &r = inputbox.&w.selection.text()",
                 "r", "ab"},
        TextCase{"NegativeLengthSelectsNothing", "  inputbox.&w.text.set(abcdefg)\n  inputbox.&w.select(3, -2)\n"
                                                 "  &a = inputbox.&w.selection.start()\n  &b = inputbox.&w.selection.len()\n  &r = &a|&b",
                 "r", "3|0"},
        TextCase{"HugeLengthEndsAtTheEnd", "  inputbox.&w.text.set(abcdefg)\n  inputbox.&w.select(4, 2147483647)\n"
                                           "  &r = inputbox.&w.selection.text()",
                 "r", "efg"},
        TextCase{"HugeStartIsTheEnd", "  inputbox.&w.text.set(abcdefg)\n  inputbox.&w.select(2147483647, 2147483647)\n"
                                      "  &a = inputbox.&w.selection.start()\n  &b = inputbox.&w.selection.len()\n  &r = &a|&b",
                 "r", "7|0"},
        TextCase{"CopyAndPasteThroughTheClipboard",
                 "  inputbox.&w.text.set(abc)\n  inputbox.&w.select(0, 2)\n  inputbox.&w.copy\n"
                 "  inputbox.&w.select(3, 0)\n  inputbox.&w.paste\n  &r = inputbox.&w.text()",
                 "r", "abcab"},
        TextCase{"CutTakesTheSelection", "  inputbox.&w.text.set(abc)\n  inputbox.&w.select(1, 1)\n  inputbox.&w.cut\n"
                                         "  inputbox.&w.paste\n  inputbox.&w.paste\n  &r = inputbox.&w.text()",
                 "r", "abbc"},
        TextCase{"UndoTakesBackAnEdit", "  inputbox.&w.text.set(abc)\n  inputbox.&w.select(3, 0)\n"
                                        "  inputbox.&w.selection.text(d)\n  &can = inputbox.&w.canundo()\n  inputbox.&w.undo\n"
                                        "  &t = inputbox.&w.text()\n  &r = &can|&t",
                 "r", "1|abc"},
        TextCase{"NothingToUndoAfterSet", "  inputbox.&w.text.set(abc)\n  &r = inputbox.&w.canundo()", "r", "0"}),
    [](const auto& row) { return std::string(row.param.name); });

// Bytes 255 and 233 followed by x are not valid UTF-8. An ordinary decode would turn them into
// replacement characters, so the way into the box and back must be reversible byte for byte. The
// variable t is checked too, since setting the box must not alter its source.
TEST_F(ControlsTest, BytesThatAreNotUtf8ComeBackTheSame) {
    start_window("  &t = str.char(255)str.char(233)x\n  inputbox.&w.text.set(&t)\n  &r = inputbox.&w.text()");
    EXPECT_EQ(var("r"), "\xff\xe9x");
    EXPECT_EQ(var("t"), "\xff\xe9x");
}

// A statement's line may not grow past the engine's limit: ten megabytes through the list
// form end in that error, the box keeps its text, and the next statement runs.
TEST_F(ControlsTest, TenMegabytesThroughTheListFormAreRefused) {
    // The load event leaves a known text, so that "kept" afterwards shows the refused statement
    // changed nothing.
    start_window("  inputbox.&w.text.set(kept)",
                 "event.go\n  inputbox.&w.text.set.list(&t)\n  &after = inputbox.&w.text()\nevent.end\n");
    std::string list;
    // 22 bytes repeated 524,288 times, about 11.5 million bytes.
    for (int i = 0; i < (1 << 19); ++i) list += "0123456789abcdefghij^^";
    // The variable itself may be this long; the limit applies when &t is expanded into the
    // statement's line.
    host_->engine.set_variable("t", list);
    // The event runs synchronously, so its variables and message can be read right after this
    // call.
    run();
    EXPECT_EQ(last_message(), "The line is too long after expansion.");
    EXPECT_EQ(var("after"), "kept");
}

// The largest list a line holds goes in and comes back whole.
TEST_F(ControlsTest, TwoMegabytesThroughTheListFormComeBack) {
    start_window("  inputbox.&w.visible(1)",
                 "event.go\n  inputbox.&w.text.set.list(&t)\n  &back = inputbox.&w.text.get.list()\n"
                 "  &all = inputbox.&w.text()\nevent.end\n");
    std::string list;
    // 22 bytes repeated 100,000 times gives 2.2 million, which the line still accepts.
    for (int i = 0; i < 100'000; ++i) list += "0123456789abcdefghij^^";
    host_->engine.set_variable("t", list);
    run();
    EXPECT_EQ(last_message(), "");
    // Compared inside EXPECT_TRUE so that a failure prints the size and not megabytes of text.
    EXPECT_TRUE(var("back") == list) << var("back").size() << " bytes back";
    EXPECT_EQ(var("all").size(), list.size());  // each "^^" reads as CR LF
    // Twenty characters, CR LF, then the first two of the next line make 24.
    EXPECT_EQ(var("all").substr(0, 24), "0123456789abcdefghij\r\n01");
    // The list ends in a break, so 100,000 breaks leave one more, empty, block at the end.
    EXPECT_EQ(box()->document()->blockCount(), 100'001);
}

// Ten megabytes pasted: the box holds them all; a script line cannot, and says so.
TEST_F(ControlsTest, TenMegabytesPastedReadBack) {
    start_window("  inputbox.&w.visible(1)",
                 "event.go\n  inputbox.&w.paste\n  &all = inputbox.&w.text()\nevent.end\n");
    QString text;
    // Plain line feeds, 20 characters a line, which the box is to read back as CR LF.
    for (int i = 0; i < (1 << 19); ++i) text += "0123456789abcdefghi\n";
    QGuiApplication::clipboard()->setText(text);
    run();
    // Read straight from the box, because a script statement cannot carry a text this long.
    const std::string all = box()->script_text();
    EXPECT_EQ(all.size(), std::size_t{21} << 19);  // 19 characters and CR LF a line
    EXPECT_EQ(all.substr(0, 23), "0123456789abcdefghi\r\n01");
    // The assignment is dropped whole; the variable does not receive a shortened text.
    EXPECT_EQ(var("all"), "<none>");
    EXPECT_EQ(last_message(), "The line is too long after expansion.");
}

// ---- options ----

struct BoxOptionCase {
    const char* name;
    const char* statements;
    // Judges the live control after the load event has run. The row name says what is expected, as
    // a failing bool shows no values.
    std::function<bool(InputBox&)> holds;
};

class BoxOptions : public ControlsTest, public ::testing::WithParamInterface<BoxOptionCase> {};

TEST_P(BoxOptions, StatementSetsTheControl) {
    start_window(GetParam().statements);
    // Stops here because the next check dereferences the box.
    ASSERT_NE(box(), nullptr);
    EXPECT_TRUE(GetParam().holds(*box()));
    EXPECT_EQ(last_message(), "");
}

// Colours hold red in the lowest byte: 255 is pure red and 65280, which is 255 times 256, is pure
// green. Green sits in the middle either way, so the row with 255 is the one that fixes the byte
// order. The size in pos is an expression, and 2*25 arrives as 50. Without a size the default 65 x
// 25 remains. scrollbar.visible accepts 0, 1 and "both"; the 2 changes nothing, so the earlier 1
// still holds.
INSTANTIATE_TEST_SUITE_P(
    Members, BoxOptions,
    ::testing::Values(
        BoxOptionCase{"PosPlacesAndShows", "  inputbox.&w.pos(5, 6, 100, 2*25)",
                      [](InputBox& b) { return b.isVisible() && b.geometry() == QRect(5, 6, 100, 50); }},
        BoxOptionCase{"PosWithoutSizeKeepsIt", "  inputbox.&w.pos(5, 6)",
                      [](InputBox& b) { return b.geometry() == QRect(5, 6, 65, 25); }},
        BoxOptionCase{"VisibleOff", "  inputbox.&w.pos(5, 6)\n  inputbox.&w.visible(0)",
                      [](InputBox& b) { return !b.isVisible(); }},
        BoxOptionCase{"MultilinesOffStopsReturnsAndWrap", "  inputbox.&w.multilines(0)",
                      [](InputBox& b) { return !b.want_returns && b.lineWrapMode() == QPlainTextEdit::NoWrap; }},
        BoxOptionCase{"WordWrapOff", "  inputbox.&w.wordwrap(0)",
                      [](InputBox& b) { return b.want_returns && b.lineWrapMode() == QPlainTextEdit::NoWrap; }},
        BoxOptionCase{"WantReturnsOff", "  inputbox.&w.wantreturns(0)", [](InputBox& b) { return !b.want_returns; }},
        BoxOptionCase{"WantTabsOn", "  inputbox.&w.wanttabs(1)", [](InputBox& b) { return !b.tabChangesFocus(); }},
        BoxOptionCase{"EditableOffDisables", "  inputbox.&w.editable(0)", [](InputBox& b) { return !b.isEnabled(); }},
        BoxOptionCase{"EditableOtherWordDisables", "  inputbox.&w.editable(yes)",
                      [](InputBox& b) { return !b.isEnabled(); }},
        BoxOptionCase{"BorderOn", "  inputbox.&w.back.border(1)",
                      [](InputBox& b) { return b.frameShape() == QFrame::Box; }},
        BoxOptionCase{"BackColourIsBGR", "  inputbox.&w.back.color(255)",
                      [](InputBox& b) { return b.palette().color(QPalette::Base) == QColor(255, 0, 0); }},
        BoxOptionCase{"TextColourIsBGR", "  inputbox.&w.text.color(65280)",
                      [](InputBox& b) { return b.palette().color(QPalette::Text) == QColor(0, 255, 0); }},
        BoxOptionCase{"TextSize", "  inputbox.&w.text.size(18)", [](InputBox& b) { return b.font().pointSize() == 18; }},
        BoxOptionCase{"TextFont", "  inputbox.&w.text.font(\"DejaVu Sans Mono\")",
                      [](InputBox& b) { return b.font().family() == "DejaVu Sans Mono"; }},
        BoxOptionCase{"TabStopsInDialogUnits", "  inputbox.&w.text.tabsstops(16)",
                      [](InputBox& b) {
                          // A horizontal dialog unit is a quarter of the average character width,
                          // so 16 units are four characters. The small tolerance absorbs
                          // floating-point rounding.
                          return qAbs(b.tabStopDistance() - 4 * QFontMetricsF(b.font()).averageCharWidth()) < 0.01;
                      }},
        BoxOptionCase{"ScrollBarsVertical", "  inputbox.&w.scrollbar.visible(1)",
                      [](InputBox& b) {
                          // The word 1 turns on the vertical bar alone; the horizontal one needs
                          // "both".
                          return b.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn &&
                                 b.horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
                      }},
        BoxOptionCase{"ScrollBarsBoth", "  inputbox.&w.scrollbar.visible(both)",
                      [](InputBox& b) { return b.horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn; }},
        BoxOptionCase{"ScrollBarsOtherWordChangesNothing",
                      "  inputbox.&w.scrollbar.visible(1)\n  inputbox.&w.scrollbar.visible(2)",
                      [](InputBox& b) { return b.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn; }},
        BoxOptionCase{"ScrollBarsOff", "  inputbox.&w.scrollbar.visible(both)\n  inputbox.&w.scrollbar.visible(0)",
                      [](InputBox& b) { return b.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff; }},
        BoxOptionCase{"HideSelectionBlanksTheInactiveHighlight", "  inputbox.&w.selection.hide(1)",
                      [](InputBox& b) {
                          // A selection painted in the background colour cannot be seen. The
                          // inactive colour group is the one checked, as it applies while the
                          // window is not active.
                          return b.palette().color(QPalette::Inactive, QPalette::Highlight) ==
                                 b.palette().color(QPalette::Inactive, QPalette::Base);
                      }}),
    [](const auto& row) { return std::string(row.param.name); });

struct BadWordCase {
    const char* name;
    const char* statement;
};

class BoxBadWords : public ControlsTest, public ::testing::WithParamInterface<BadWordCase> {};

TEST_P(BoxBadWords, ReportTheWindowIndex) {
    // Each statement is used as a value, so the test also sees what a failed read hands back.
    start_window(std::string("  &r = ") + GetParam().statement);
    EXPECT_EQ(last_message(), "The window index is invalid.");
    // The failed read still assigns, and gives an empty string.
    EXPECT_EQ(var("r"), "");
}

// An index past the range, a negative index and an unknown word after caret all end in the same
// message.
INSTANTIATE_TEST_SUITE_P(Members, BoxBadWords,
                         ::testing::Values(BadWordCase{"NoSuchWindow", "inputbox.999.visible(1)"},
                                           BadWordCase{"CaretWithOtherWord", "inputbox.caret.z()"},
                                           BadWordCase{"NegativeWindow", "inputbox.-1.text()"}),
                         [](const auto& row) { return std::string(row.param.name); });

// An unknown member falls back to a script function named after the whole path, joined with colons
// and with &w replaced by the window's number: inputbox.&w.selection.twice looks for
// inputbox:1:selection:twice. Both functions append to got, so "-3-t4" proves the arguments as
// well as the order of the calls.
TEST_F(ControlsTest, UnknownBoxMemberRunsTheScriptsFunction) {
    start_window("  inputbox.&w.sparkle(3)\n  inputbox.&w.selection.twice(4)",
                 "function.inputbox:1:sparkle(&x)\n  &got = &got-&x\nfunction.end\n"
                 "function.inputbox:1:selection:twice(&x)\n  &got = &got-t&x\nfunction.end\n");
    EXPECT_EQ(var("got"), "-3-t4");
}

TEST_F(ControlsTest, SetFocusOnAHiddenWindowDoesNothing) {
    // Uses start directly because start_window passes 1 as the first argument of window.create,
    // and this test needs 0. There is no pos statement either.
    start("event.load\n  &w = window.create(0, grp, 0, 1, 1, 0, 0)\n  inputbox.&w.editable(0)\n"
          "  inputbox.&w.setfocus\nevent.end\n");
    ASSERT_NE(box(), nullptr);
    EXPECT_FALSE(box()->isVisible());
    // The editable(0) before setfocus took effect, so the statements did reach the box.
    EXPECT_FALSE(box()->isEnabled());
}

// ---- events from synthetic input ----

constexpr const char* kBoxEvents = R"(
event.inputbox:change:grp
  var.inc(changes)
event.end
event.inputbox:enter:grp
  &focus = &focus "in "
event.end
event.inputbox:exit:grp
  &focus = &focus "out "
event.end
event.inputbox:mouse:click:grp
  var.inc(clicks)
event.end
event.keyboard:down:grp
  var.inc(downs)
event.end
event.keyboard:press:grp
  &c = keyboard.&w.char()
  &typed = &typed&c
event.end
event.go
  &cx = inputbox.caret.x()
  &cy = inputbox.caret.y()
event.end
event.keyboard:up:grp
  var.inc(ups)
event.end
)";

// Adds a focused box and the script's event handlers, which count or record what synthetic input
// fires. Tests send Qt events to the box and then read the script's variables.
class BoxInput : public ControlsTest {
protected:
    void SetUp() override {
        start_window("  inputbox.&w.pos(10, 10, 200, 100)\n  inputbox.&w.setfocus", kBoxEvents);
        win(1)->activateWindow();
        // Focus and caret depend on the window being active, which the window system grants with a
        // delay. A failure here skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(win(1)));
        // Setting focus on a widget that already has it does nothing, so this adds no second focus
        // event.
        box()->setFocus();
        // Lets the focus events run their script handlers before a test starts.
        settle(30);
    }
};

TEST_F(BoxInput, TypingFiresChangeAndTheWindowsKeys) {
    // Gives var.inc a known start, so that changes made during set-up are not counted.
    host_->engine.set_variable("changes", "0");
    QTest::keyClicks(box(), "hey");
    settle(50);
    // One change for each character typed, not one for the whole string.
    EXPECT_EQ(var("changes"), "3");
    EXPECT_EQ(var("downs"), "3");
    EXPECT_EQ(var("ups"), "3");
    // The press event sees the characters one by one and in order, while script_text below shows
    // that they also reached the box.
    EXPECT_EQ(var("typed"), "hey");
    EXPECT_EQ(box()->script_text(), "hey");
}

TEST_F(BoxInput, EnterInsertsABreakOnlyWhenWanted) {
    QTest::keyClicks(box(), "a");
    QTest::keyClick(box(), Qt::Key_Return);
    QTest::keyClicks(box(), "b");
    EXPECT_EQ(box()->script_text(), "a\r\nb");
    // Sets the field that the wantreturns statement controls. The next Return is then swallowed,
    // so c lands directly after b.
    box()->want_returns = false;
    QTest::keyClick(box(), Qt::Key_Return);
    QTest::keyClicks(box(), "c");
    EXPECT_EQ(box()->script_text(), "a\r\nbc");
}

TEST_F(BoxInput, TabInsertsATabOnlyWhenWanted) {
    // With tabs wanted, the Tab key types a tab character instead of moving the focus on.
    box()->set_want_tabs(true);
    QTest::keyClick(box(), Qt::Key_Tab);
    EXPECT_EQ(box()->script_text(), "\t");
}

TEST_F(BoxInput, ClickAndFocusFire) {
    // The text area of a Qt scroll area is its viewport, and that is the widget which receives
    // mouse events.
    QTest::mouseClick(box()->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    // Giving the focus to the window itself takes it from the box and fires the exit event.
    win(1)->setFocus();
    settle(50);
    EXPECT_EQ(var("clicks"), "1");
    // A single "in ", from set-up: clicking a box that is already focused does not enter it again.
    EXPECT_EQ(var("focus"), "in out ");
}

TEST_F(BoxInput, CaretFollowsTheTyping) {
    // The go event copies the caret position into cx and cy, so it has to run again after each
    // step that moves the caret.
    run();
    const int x0 = std::stoi(var("cx")), y0 = std::stoi(var("cy"));
    QTest::keyClicks(box(), "wide text");
    run();
    EXPECT_GT(std::stoi(var("cx")), x0);
    // The box is 200 wide, enough for "wide text" on one line, so typing moves the caret sideways
    // and not down.
    EXPECT_EQ(std::stoi(var("cy")), y0);
    QTest::keyClick(box(), Qt::Key_Return);
    run();
    // Return starts a new line, which moves the caret down.
    EXPECT_GT(std::stoi(var("cy")), y0);
}

TEST_F(BoxInput, CaretOfAWindowWithoutFocusIsZero) {
    // The window stays active but the box loses the focus, so there is no caret position to give
    // and the script reads 0.
    win(1)->setFocus();
    settle(20);
    run();
    EXPECT_EQ(var("cx"), "0");
}

}  // namespace
}  // namespace vyr::test
