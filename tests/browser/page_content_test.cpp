// Page content: the element filters and their lowercasing rules, form fields of every
// type, selection lists, scripts and the page's source.
#include "browser_fixture.h"

namespace vyr::test {
namespace {

// Checks what script statements read from a page and change in it. The table-driven test loads
// this form anew for each row, runs one statement and compares its result; the tests after it
// chain several statements in one function to see that a change, a list or a selection is visible
// to the next one. The form is built for the edge cases: class values differing only in case, a
// field name with a capital, an anchor without href, a radio group with nothing checked and a list
// with two selected options. Altering it can shift many expected values at once.
constexpr const char* kPage = R"(<html><head><title>Form</title></head><body>
<div class="Menu" id="capital">Capital</div>
<div class="menu" id="small"><b>Small</b> menu</div>
<a href="one.html">1</a><a href="two.html">2</a><a name="nohref">3</a>
<form>
<textarea name="Notes">old notes</textarea>
<input type="text" name="who" value="Ann">
<input type="password" name="pw" value="secret">
<input type="checkbox" name="agree" checked>
<input type="radio" name="size" value="Small">
<input type="radio" name="size" value="Large" checked>
<input type="radio" name="none" value="a">
<select name="colours" multiple>
<option value="red" selected>Red</option><option value="green">Green</option><option value="blue" selected>Blue</option>
</select>
</form></body></html>)";

// One statement of the content family and what it yields.
struct Row {
    const char* name;
    // Pasted unchanged behind an assignment, so its quotes and commas are the script's own; an
    // escaped pair of quotes passes an empty argument.
    const char* statement;  // the right-hand side, with &b for the browser
    const char* result;     // "<none>" for no value
};

class ContentTest : public BrowserTest, public ::testing::WithParamInterface<Row> {};

// For the "Title" row the function's body becomes "&r = browser.&b.html.x.title()", and r must
// then hold "Form".
TEST_P(ContentTest, Yields) {
    const std::string url = page("form.html", kPage);
    start_with_browser(std::string("function.ask()\n  &r = ") + GetParam().statement + "\nfunction.end\n");
    open(url);
    ASSERT_TRUE(call("ask"));
    EXPECT_EQ(var("r"), GetParam().result);
}

// The first match in page order wins. For the first attribute both sides are lowercased: MENU
// matches "Menu" and yields "Capital". For the second only the wanted value is: "Menu" becomes
// "menu", which misses the capitalised class and finds "Small menu". A final 1 asks for plain
// text, no flag gives the inner HTML, and 0, 0 includes the element's own tag. A missing element
// yields an empty text, but a field that is missing, of another type or an unchecked radio group
// yields "not found". Selected options are joined with "^^".
INSTANTIATE_TEST_SUITE_P(
    Rows, ContentTest,
    ::testing::Values(
        Row{"Title", "browser.&b.html.x.title()", "Form"},
        Row{"TagUpperCaseMatchesDiv", "browser.&b.html.get.element.content(\"DIV\", \"\", \"\", \"\", \"\", 1)", "Capital"},
        Row{"FirstAttributeLowersBothSides", "browser.&b.html.get.element.content(div, class, MENU, \"\", \"\", 1)", "Capital"},
        Row{"SecondAttributeNeverMatchesCapitals", "browser.&b.html.get.element.content(div, \"\", \"\", class, Menu, 1)", "Small menu"},
        Row{"InnerHtml", "browser.&b.html.get.element.content(div, id, small)", "<b>Small</b> menu"},
        Row{"OuterHtml", "browser.&b.html.get.element.content(b, \"\", \"\", \"\", \"\", 0, 0)", "<b>Small</b>"},
        Row{"NoMatchNoValue", "browser.&b.html.get.element.content(table)", ""},
        Row{"Attribute", "browser.&b.html.get.element.attribute(div, id, SMALL, \"\", \"\", class)", "menu"},
        Row{"TextareaByNameAnyCase", "browser.&b.field.get.textarea(notes)", "old notes"},
        Row{"TextInput", "browser.&b.field.get.text(who)", "Ann"},
        Row{"TypeMustMatch", "browser.&b.field.get.text(pw)", "not found"},
        Row{"Password", "browser.&b.field.get.password(pw)", "secret"},
        Row{"CheckboxChecked", "browser.&b.field.get.checkbox(agree)", "1"},
        Row{"CheckedRadioValue", "browser.&b.field.get.radio(size)", "Large"},
        Row{"RadioGroupWithNoneChecked", "browser.&b.field.get.radio(none)", "not found"},
        Row{"FieldTypeInsideTheListButNoType", "browser.&b.field.get.area(notes)", "not found"},
        Row{"MissingField", "browser.&b.field.get.text(nobody)", "not found"},
        Row{"SelectByText", "browser.&b.field.get.select(colours, 1)", "Red^^Blue"},
        Row{"SelectByValue", "browser.&b.field.get.select(colours)", "red^^blue"},
        Row{"NoSelectionIsEmpty", "browser.&b.selection.isempty()", "1"},
        Row{"SourceIsTheBody", "str.left(browser.&b.getsource(), 6)", "<body>"}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

TEST_F(BrowserTest, SettersChangeThePage) {
    const std::string url = page("form.html", kPage);
    // Each setter is followed by its getter within one call, so a change must already be in the
    // page when the next statement runs.
    start_with_browser(
        "function.change()\n"
        "  &done1 = browser.&b.field.set.checkbox(agree, 2)\n"
        "  &after1 = browser.&b.field.get.checkbox(agree)\n"
        "  &done2 = browser.&b.field.set.radio(size, small)\n"
        "  &after2 = browser.&b.field.get.radio(size)\n"
        "  &done3 = browser.&b.field.set.select(colours, red^^green)\n"
        "  &after3 = browser.&b.field.get.select(colours)\n"
        "  &done4 = browser.&b.field.set.text(who, \"Bob\")\n"
        "  &after4 = browser.&b.field.get.text(who)\n"
        "  browser.&b.html.set.element.content(div, id, small, \"\", \"\", \"<i>new</i>\")\n"
        "  &after5 = browser.&b.html.get.element.content(div, id, small, \"\", \"\", 1)\n"
        "  &t = browser.&b.html.x.title(\"Hello\")\n"
        "  &after6 = browser.&b.html.x.title()\n"
        "function.end\n");
    open(url);
    ASSERT_TRUE(call("change"));
    EXPECT_EQ(var("done1"), "done");
    // The box starts checked, so 0 shows that setting it with 2 cleared it.
    EXPECT_EQ(var("after1"), "0");
    EXPECT_EQ(var("done2"), "done");
    // The script asked for "small"; the value is matched without regard to case and read back as
    // the page spells it. "Large", checked at first, has given way.
    EXPECT_EQ(var("after2"), "Small");
    EXPECT_EQ(var("done3"), "done");
    // The given list replaces the selection rather than adding to it: blue was selected before and
    // is gone, green is new.
    EXPECT_EQ(var("after3"), "red^^green");
    EXPECT_EQ(var("after4"), "Bob");
    // The markup was parsed as HTML, since reading it as plain text gives "new" without the tags.
    EXPECT_EQ(var("after5"), "new");
    // With an argument, the title statement also returns the title it has set.
    EXPECT_EQ(var("t"), "Hello");
    EXPECT_EQ(var("after6"), "Hello");
}

TEST_F(BrowserTest, ElementListFillsWithoutClearing) {
    const std::string url = page("form.html", kPage);
    // Has one link where the form has two, so the second run writes fewer entries than the first.
    const std::string fewer = page("fewer.html", "<a href='only.html'>x</a>");
    start_with_browser("function.collect()\n  browser.&b.html.get.element.list(a, href, \"\", href, links)\nfunction.end\n");
    open(url);
    ASSERT_TRUE(call("collect"));
    EXPECT_EQ(var("links[0]"), "one.html");
    EXPECT_EQ(var("links[1]"), "two.html");
    open(fewer);
    ASSERT_TRUE(call("collect"));
    EXPECT_EQ(var("links[0]"), "only.html");
    // The single match overwrote entry 0 only, and entry 1 still holds the form's second link. A
    // script that reuses the array cannot take its filled entries as the number of matches.
    EXPECT_EQ(var("links[1]"), "two.html");
}

TEST_F(BrowserTest, SelectionOfTwoParagraphsIsTwoLines) {
    const std::string url = page("sel.html", "<p id='a'>first</p><p></p><p id='b'>second</p>");
    // Selecting and reading happen in one call, so the selection must be in place before the next
    // statement asks for it.
    start_with_browser("function.pick()\n  browser.&b.selection.selectall()\n"
                       "  &text = browser.&b.selection.get()\n  &empty = browser.&b.selection.isempty()\nfunction.end\n");
    open(url);
    ASSERT_TRUE(call("pick"));
    EXPECT_EQ(var("text"), "first\nsecond");
    EXPECT_EQ(var("empty"), "0");
}

TEST_F(BrowserTest, ScriptsErrorsAndEndlessLoopsDoNotHang) {
    const std::string url = page("js.html", "<title>T</title>");
    // The title is read after the broken script in the same function, which shows that a syntax
    // error in the page's script does not end the calling function.
    start_with_browser("function.bad()\n  browser.&b.execscript(\"this is not ( javascript\")\n"
                       "  &t = browser.&b.html.x.title()\nfunction.end\n"
                       "function.spin()\n  browser.&b.execscript(\"for(;;){}\")\n"
                       "  &busy = browser.&b.html.x.title()\nfunction.end\n");
    open(url);
    ASSERT_TRUE(call("bad"));
    EXPECT_EQ(var("t"), "T");
    // Kept last because the loop holds the page's script thread and later questions to this page
    // would get no answer. The call itself must still return successfully.
    ASSERT_TRUE(call("spin"));
    EXPECT_EQ(var("busy"), "");  // timed out: no value, and the engine goes on
}

}  // namespace
}  // namespace vyr::test
