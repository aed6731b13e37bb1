// Keys on a page, as a user presses them: the page is part of the script's window.
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <utility>
#include <vector>

#include "browser_fixture.h"

namespace vyr::test {
namespace {

// Sends key and mouse events to the widget that takes input for the page, then checks what the
// page or the clipboard holds afterwards. Each test writes a page, starts a script whose functions
// drive the browser, opens the page, and only then fetches the view's focus proxy, which must
// exist before events can be sent. Events reach the page asynchronously, so a settle follows them
// before anything is read. Except for the clipboard test, results come back through script
// variables: call runs a function that stores a value and var reads it.
TEST_F(BrowserTest, F5DoesNotReloadButTheScriptCan) {
    const std::string url = page("k.html", "<title>K</title><body>x</body>");
    start_with_browser("event.browser:_documentcomplete\n  &loads = &loads + 1\nevent.end\n"
                       "function.reload()\n  browser.&b.refresh()\nfunction.end\n");
    open(url);
    // The handler adds one per completed load, so exactly one must be counted before the key is
    // pressed; otherwise a late first load could pass for a reload.
    ASSERT_EQ(var("loads"), "1");
    QWidget* target = view()->view()->focusProxy();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key_F5);
    // A key that does nothing gives no signal to wait for, so a fixed pause gives an unwanted
    // reload time to finish and raise the count.
    settle(800);
    EXPECT_EQ(var("loads"), "1");
    // Shows that the counter does react to a reload, without which the unchanged count after F5
    // would prove nothing.
    ASSERT_TRUE(call("reload"));
    EXPECT_TRUE(wait_for([&] { return var("loads") == "2"; }));
}

TEST_F(BrowserTest, TabInATextAreaInsertsFourBlanks) {
    const std::string url = page("t.html", "<textarea name='n' id='n'></textarea>");
    start_with_browser("function.focus()\n  browser.&b.execscript(\"document.getElementById('n').focus()\")\nfunction.end\n"
                       "function.read()\n  &v = browser.&b.field.get.textarea(n)\nfunction.end\n");
    open(url);
    ASSERT_TRUE(call("focus"));
    QWidget* target = view()->view()->focusProxy();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key_A);
    QTest::keyClick(target, Qt::Key_Tab);
    // The letter after Tab shows that focus stayed in the text area and that the caret moved
    // behind the blanks: a, four blanks, b.
    QTest::keyClick(target, Qt::Key_B);
    settle(300);
    ASSERT_TRUE(call("read"));
    EXPECT_EQ(var("v"), "a    b");
}

// Keys typed into a field whose letters "cd" are selected.
struct FieldKeysRow {
    const char* name;
    const char* field;  // "textarea" or "input"
    // Pressed in this order; an empty modifier set means the key alone.
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    const char* value;  // the field's value afterwards
};

// Found by GoogleTest through the row's namespace, so a failure names the row instead of dumping
// its bytes.
void PrintTo(const FieldKeysRow& row, std::ostream* os) { *os << row.name; }

class FieldKeysTest : public BrowserTest, public ::testing::WithParamInterface<FieldKeysRow> {};

TEST_P(FieldKeysTest, Value) {
    const FieldKeysRow& row = GetParam();
    const std::string tag = row.field;
    const std::string field = tag == "textarea" ? "<textarea id='f' name='f'>abcdef</textarea>"
                                                  : "<input type='text' id='f' name='f' value='abcdef'>";
    // The second input gives Tab somewhere to go: when the page handles the key itself, focus
    // moves there and later letters no longer land in the tested field.
    const std::string url = page("f.html", field + "<input type='text' id='next'>");
    // Offsets 2 to 4 of "abcdef" cover "cd", so the first inserted text replaces those two letters
    // and leaves "ab" and "ef" around it.
    start_with_browser("function.select()\n  browser.&b.execscript(\"var f = document.getElementById('f'); f.focus(); "
                       "f.setSelectionRange(2, 4)\")\nfunction.end\n"
                       "function.read(&kind)\n  &v = browser.&b.field.get.&kind(f)\nfunction.end\n");
    open(url);
    ASSERT_TRUE(call("select"));
    QWidget* target = view()->view()->focusProxy();
    ASSERT_NE(target, nullptr);
    // One after the other, as fast as a user types: the page must see them in that order.
    for (const auto& [key, mods] : row.keys) QTest::keyClick(target, key, mods);
    settle(300);
    // The getter is named after the field's type, not its tag, so an input element is read with
    // "text".
    ASSERT_TRUE(call("read", {tag == "textarea" ? "textarea" : "text"}));
    EXPECT_EQ(var("v"), row.value);
}

// In the row with five keys, x replaces "cd" to give "abxef", Tab adds four blanks after x, y
// follows them, the second Tab adds four more and z ends before "ef". A Tab handled later than the
// letters around it would put the blanks elsewhere. In the input row, Tab leaves the field and x
// goes to the next one, so "abcdef" stays whole.
INSTANTIATE_TEST_SUITE_P(
    Rows, FieldKeysTest,
    ::testing::Values(FieldKeysRow{"TabReplacesTheSelection", "textarea", {{Qt::Key_Tab, {}}}, "ab    ef"},
                      FieldKeysRow{"CtrlRActsAsTab", "textarea", {{Qt::Key_R, Qt::ControlModifier}}, "ab    ef"},
                      FieldKeysRow{"TabKeepsItsPlaceBetweenKeys", "textarea",
                                   {{Qt::Key_X, {}}, {Qt::Key_Tab, {}}, {Qt::Key_Y, {}}, {Qt::Key_Tab, {}}, {Qt::Key_Z, {}}},
                                   "abx    y    zef"},
                      FieldKeysRow{"TabInATextInputIsThePagesOwn", "input", {{Qt::Key_Tab, {}}, {Qt::Key_X, {}}}, "abcdef"}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

TEST_F(BrowserTest, CtrlCCopiesTheCleanedText) {
    // The empty paragraph between the two must leave no blank line in the copied text.
    const std::string url = page("c.html", "<p>first</p><p></p><p>second</p>");
    start_with_browser("function.all()\n  browser.&b.selection.selectall()\nfunction.end\n");
    open(url);
    ASSERT_TRUE(call("all"));
    // Emptied first, so text left from earlier cannot satisfy the check.
    QApplication::clipboard()->clear();
    QWidget* target = view()->view()->focusProxy();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
    settle(300);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "first\nsecond");
}

}  // namespace
}  // namespace vyr::test

namespace vyr::test {
namespace {

// A right press on the page's body or on its text field, in each right-click mode.
struct RightRow {
    const char* name;
    int mode;
    bool on_field;
    bool reaches_page;
};

class RightClickTest : public BrowserTest, public ::testing::WithParamInterface<RightRow> {};

TEST_P(RightClickTest, PressReachesThePageOrNot) {
    const RightRow& row = GetParam();
    // The listener sits on the document in the capture phase, so it sees a press on the field as
    // well as one beside it. The page starts without a title, so an empty title afterwards means
    // that no right press arrived.
    const std::string url = page(
        "r.html",
        "<body style='margin:0'><textarea name='t' style='position:absolute;left:0;top:0;width:200px;height:100px'>"
        "</textarea><script>document.addEventListener('mousedown', function (e) {"
        " if (e.button == 2) document.title = 'right'; }, true);</script></body>");
    start_with_browser("function.mode(&m)\n  mouse.rightclickmode(&m)\nfunction.end\n"
                       "function.title()\n  &t = browser.&b.html.x.title()\nfunction.end\n");
    open(url);
    ASSERT_TRUE(call("mode", {std::to_string(row.mode)}));
    QWidget* target = view()->view()->focusProxy();
    ASSERT_NE(target, nullptr);
    // The text area covers 200 by 100 pixels from the corner: (50, 50) is inside it, (300, 300) is
    // outside.
    const QPoint at = row.on_field ? QPoint(50, 50) : QPoint(300, 300);
    QTest::mousePress(target, Qt::RightButton, {}, at);
    QTest::mouseRelease(target, Qt::RightButton, {}, at);
    settle(300);
    ASSERT_TRUE(call("title"));
    EXPECT_EQ(var("t"), row.reaches_page ? "right" : "");
}

// Modes 2 and 3 are told apart by place: in mode 2 the press reaches the page on the field but not
// on the body, while in mode 3 it does reach it on the body.
INSTANTIATE_TEST_SUITE_P(Rows, RightClickTest,
                         ::testing::Values(RightRow{"Mode0Body", 0, false, false}, RightRow{"Mode0Field", 0, true, false},
                                           RightRow{"Mode1Field", 1, true, false}, RightRow{"Mode2Body", 2, false, false},
                                           RightRow{"Mode2Field", 2, true, true}, RightRow{"Mode3Body", 3, false, true}),
                         [](const auto& row_info) { return std::string(row_info.param.name); });

}  // namespace
}  // namespace vyr::test
