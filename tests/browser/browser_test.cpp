// Browsers in script windows: numbering, IDs, navigation that returns after the load, the
// page's "vyr:" and "mailto:" links and the events around them, and copying the page.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QTest>

#include "browser_fixture.h"

namespace vyr::test {
namespace {

// The loop stops before its end value: i runs from 2 to 29, which with the two creates above makes
// 30 browsers, numbered 0 to 29. The create after the loop is the 31st and must give an empty
// text, not a number.
TEST_F(BrowserTest, CreateNumbersFromZeroAndRefusesTheThirtyFirst) {
    start("event.load\n"
          "  &first = browser.create(0)\n"
          "  &second = browser.create(0)\n"
          "  for(&i, 2, 30)\n"
          "    &last = browser.create(0)\n"
          "  for.next\n"
          "  &full = browser.create(0)\n"
          "event.end\n");
    EXPECT_EQ(var("first"), "0");
    EXPECT_EQ(var("second"), "1");
    EXPECT_EQ(var("last"), "29");
    EXPECT_EQ(var("full"), "");
}

// No window 77 exists, so the message is raised, yet create still takes number 0 and returns it; a
// script can't tell the failure from the returned ID.
TEST_F(BrowserTest, BadParentIsReportedButTheIdIsGiven) {
    start("event.load\n  &b = browser.create(77)\n  &p = browser.&b.parent()\nevent.end\n");
    EXPECT_EQ(var("b"), "0");
    EXPECT_EQ(last_message(), "Invalid parent ID. Browser must be child of a valid window ID.");
}

// Three kinds of ID: 5 is in range but was not created, 30 is one past the last number, and abc is
// no number at all. The last goes to the script's own function browser:abc:show, whose return
// value becomes the statement's result.
TEST_F(BrowserTest, IdsOutsideTheTable) {
    start("event.load\n"
          "  &n = browser.create(0)\n"
          "  &empty = browser.5.handle()\n"
          "  &bad = browser.30.handle()\n"
          "  &own = browser.abc.show()\n"
          "event.end\n"
          "function.browser:abc:show()\n  return(mine)\nfunction.end\n");
    EXPECT_EQ(var("empty"), "");
    EXPECT_EQ(var("bad"), "");
    EXPECT_EQ(last_message(), "Invalid browser ID.");
    EXPECT_EQ(var("own"), "mine");
}

// The width a script reads back is the one it set, 300, although the view inside is made larger
// than that.
TEST_F(BrowserTest, PlacementHidesTheBorderAndTheScrollBar) {
    start_with_browser("function.narrow()\n  browser.&b.width(300)\n  &w1 = browser.&b.width()\n"
                       "  browser.&b.scrollbar.visible(0)\n  browser.&b.width(300)\nfunction.end\n");
    ASSERT_TRUE(call("narrow"));
    EXPECT_EQ(var("w1"), "300");
    const int bar = *table()->scrollbar_width;
    ASSERT_NE(view(), nullptr);
    // The view starts 2 pixels outside the 300 x 400 area and reaches 2 past the other side, so
    // its border is cut off: 300 + 2 + 2 = 304 wide and 400 + 2 + 2 = 404 high. With the scroll
    // bar hidden, its width is added too, which pushes the bar beyond the right edge.
    EXPECT_EQ(view()->view()->geometry(), QRect(-2, -2, 304 + bar, 404));
}

// The title and address are read by the statements right after navigate, with no wait between
// them, so a navigate that returned early would give those of the page before.
TEST_F(BrowserTest, NavigateReturnsAfterTheLoad) {
    const std::string url = page("a.html", "<html><head><title>First</title></head><body>hi</body></html>");
    start_with_browser("function.visit(&u)\n  browser.&b.navigate(&u)\n"
                       "  &title = browser.&b.html.x.title()\n  &url = browser.&b.get.url()\nfunction.end\n");
    ASSERT_TRUE(call("visit", {url}));
    EXPECT_EQ(var("title"), "First");
    EXPECT_EQ(var("url"), url);
}

// Nothing waits between open and the checks, so both handlers must have run before navigate
// returned. The counter starts unset and reads 1 after one event; a second documentcomplete for
// the same load would make it 2.
TEST_F(BrowserTest, LoadEventsRunAtOnceWithTheBrowserAsEventWindow) {
    const std::string url = page("a.html", "<html><head><title>First</title></head><body>hi</body></html>");
    start_with_browser("event.browser:_documentcomplete\n  &complete = &complete + 1\nevent.end\n"
                       "event.browser:_navigatecomplete\n  &seen = window.eventauthor()\nevent.end\n");
    open(url);
    EXPECT_EQ(var("complete"), "1");
    EXPECT_EQ(var("seen"), "0");
}

// Port 1 on the local machine normally has no listener, so the connection is refused quickly and
// without a network. The handler must have run by the time go returns, as the checks follow
// without a wait.
TEST_F(BrowserTest, NavigationErrorEndsTheWaitWithItsStatus) {
    start_with_browser("event.browser:navigate:error\n  &err = browser.status()\nevent.end\n");
    ASSERT_TRUE(call("go", {"http://127.0.0.1:1/"}));
    EXPECT_NE(var("err"), "<none>");
    EXPECT_NE(var("err"), "0");
}

// Inside the handler get.url gives the address being asked for, not that of the page still shown;
// a script needs this to decide whether to cancel.
TEST_F(BrowserTest, BeforeNavigateHandlerCancels) {
    const std::string url = page("b.html", "<title>Never</title>");
    start_with_browser("event.browser:_beforenavigate\n  browser.&b.cancel(1)\n  &asked = browser.&b.get.url()\nevent.end\n"
                       "function.title()\n  &t = browser.&b.html.x.title()\nfunction.end\n");
    ASSERT_TRUE(call("go", {url}));
    EXPECT_EQ(var("asked"), url);
    // Gives a load that was not really cancelled time to change the view's address before it is
    // compared.
    settle(300);
    EXPECT_NE(view()->url().toStdString(), url);
}

// A page whose link the test clicks: what the script sees.
struct LinkRow {
    const char* name;
    // Goes between single quotes in the page's HTML, so a row must not contain an apostrophe;
    // double quotes are written as %22.
    const char* href;
    bool manual;        // browser.manualcommand(1)
    const char* got;    // what greet or sayhi received, "<none>" when not called
    const char* status; // browser.0.get.status afterwards
    const char* error;  // "1" when browser:command:error fired
};

class LinkTest : public BrowserTest, public ::testing::WithParamInterface<LinkRow> {};

// Both greet and sayhi store their parameter in &got, so one variable shows whether a command
// reached a function and with what text. The status and address are fetched by a later call, once
// the command has been handled.
TEST_P(LinkTest, PageCommand) {
    const LinkRow& row = GetParam();
    const std::string url = page("links.html", std::string("<a id='l' href='") + row.href + "'>go</a>");
    start_with_browser("function.greet(&x)\n  &got = &x\nfunction.end\n"
                       "function.sayhi(&x)\n  &got = &x\nfunction.end\n"
                       "function.manual()\n  browser.manualcommand(1)\nfunction.end\n"
                       "function.click()\n  browser.&b.execscript(\"document.getElementById('l').click()\")\nfunction.end\n"
                       "function.status()\n  &status = browser.&b.get.status()\n  &url = browser.&b.get.url()\nfunction.end\n"
                       "event.browser:command:error\n  &error = 1\n  &where = window.eventauthor()\nevent.end\n");
    open(url);
    // Set after the page is open but before the click, since the setting decides what happens to
    // the command the click sends.
    if (row.manual) {
        ASSERT_TRUE(call("manual"));
    }
    ASSERT_TRUE(call("click"));
    // In the manual row neither variable should ever be set, so the wait runs its full time: 600
    // ms is enough to notice a wrong call without spending five seconds. The result is ignored
    // because the checks below say more about a failure.
    wait_for([&] { return var("got") != "<none>" || var("error") != "<none>"; }, row.manual ? 600 : 5000);
    ASSERT_TRUE(call("status"));
    EXPECT_EQ(var("got"), row.got);
    EXPECT_EQ(var("status"), row.status);
    EXPECT_EQ(var("error"), row.error);
    EXPECT_EQ(var("url"), url);  // the page stayed
    // Only the error handler sets &where, so it is compared only in rows that expect the error; 0
    // is the number of the browser that had the link.
    if (std::string(row.error) == "1") {
        EXPECT_EQ(var("where"), "0");
    }
}

// Example: "VYR:Say Hi=a=b" is accepted in capitals and split at the first "=" only. The name "Say
// Hi" is lowered and loses its blank, so sayhi gets "a=b", while the status keeps "Say Hi=a=b" as
// written. The manual and missing-function rows show that the status is filled even when no
// function runs.
INSTANTIATE_TEST_SUITE_P(
    Rows, LinkTest,
    ::testing::Values(LinkRow{"SpacesDecoded", "vyr:greet=Hello%20World", false, "Hello World", "greet=Hello World", "<none>"},
                      LinkRow{"NameLoweredAndBlanksRemoved", "VYR:Say Hi=a=b", false, "a=b", "Say Hi=a=b", "<none>"},
                      LinkRow{"QuotesDecoded", "vyr:greet=%22q%22", false, "\"q\"", "greet=\"q\"", "<none>"},
                      LinkRow{"CaretsKept", "vyr:greet=a^^b", false, "a^^b", "greet=a^^b", "<none>"},
                      LinkRow{"NonAsciiKept", "vyr:greet=Grüße", false, "Grüße", "greet=Grüße", "<none>"},
                      LinkRow{"ManualOnlyFiresTheEvent", "vyr:greet=x", true, "<none>", "greet=x", "<none>"},
                      LinkRow{"MissingFunctionIsAnError", "vyr:nosuch=1", false, "<none>", "nosuch=1", "1"}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

// manualmailto must be on before the script clicks the link, so both stand in one function in that
// order. The event may come after that function has returned, hence the wait; the address arrives
// without its "mailto:".
TEST_F(BrowserTest, MailtoWithManualMailtoFiresItsEvent) {
    const std::string url = page("mail.html", "<a id='m' href='mailto:someone@example.org'>m</a>");
    start_with_browser("function.setup()\n  browser.&b.manualmailto(1)\n"
                       "  browser.&b.execscript(\"document.getElementById('m').click()\")\nfunction.end\n"
                       "event.browser:mailtorequest\n  &to = browser.&b.get.mailto()\nevent.end\n");
    open(url);
    ASSERT_TRUE(call("setup"));
    EXPECT_TRUE(wait_for([&] { return var("to") != "<none>"; }));
    EXPECT_EQ(var("to"), "someone@example.org");
}

// The second page is written first because its address becomes part of the first page's link. jump
// then navigates the browser whose link called it, and &t is set only after that navigate returns,
// so waiting for &t also waits for the load.
TEST_F(BrowserTest, CommandThatNavigatesTheSameBrowserAgainWins) {
    const std::string second = page("second.html", "<title>Second</title>");
    const std::string first = page("first.html", "<a id='l' href='vyr:jump=" + second + "'>j</a>");
    start_with_browser("function.jump(&u)\n  browser.&b.navigate(&u)\n  &t = browser.&b.html.x.title()\nfunction.end\n"
                       "function.click()\n  browser.&b.execscript(\"document.getElementById('l').click()\")\nfunction.end\n");
    open(first);
    ASSERT_TRUE(call("click"));
    EXPECT_TRUE(wait_for([&] { return var("t") != "<none>"; }));
    EXPECT_EQ(var("t"), "Second");
}

// The link's own refused navigation must not swallow the page queries of its command.
TEST_F(BrowserTest, CommandReadsThePageAtOnce) {
    // The link has no "=", so read is called by its name alone.
    const std::string url = page("read.html", "<input type='text' name='who' value='Ann'><a id='l' href='vyr:read'>r</a>");
    start_with_browser("function.read()\n  &who = browser.&b.field.get.text(who)\nfunction.end\n"
                       "function.click()\n  browser.&b.execscript(\"document.getElementById('l').click()\")\nfunction.end\n");
    open(url);
    ASSERT_TRUE(call("click"));
    EXPECT_TRUE(wait_for([&] { return var("who") != "<none>"; }));
    EXPECT_EQ(var("who"), "Ann");
}

// Counts the visible page windows of the whole application. A browser placed in a script window is
// not a top-level widget and is left out. The class is tested by name, which needs no web engine
// header here.
int open_page_windows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QWebEngineView") && w->isVisible()) ++n;
    return n;
}

// Two floods: with new windows refused, 100 requests must open none but still fire the event; with
// a fresh script that does not refuse them, 1,000 requests must open some, but no more than 16.
TEST_F(BrowserTest, PageOpeningAThousandWindowsIsBounded) {
    const std::string url = page("pop.html", "<title>P</title>");
    start_with_browser("function.flood()\n  browser.&b.execscript(\"for (var i = 0; i < 100; i++) window.open('about:blank')\")\n"
                       "function.end\n"
                       "function.title()\n  &t = browser.&b.html.x.title()\nfunction.end\n"
                       "function.refuse()\n  browser.&b.newwindow(0)\nfunction.end\n"
                       "event.browser:newwindow\n  &asked = 1\nevent.end\n");
    open(url);
    // The refusal has to be in place before the flood, or the first requests would open windows.
    ASSERT_TRUE(call("refuse"));
    ASSERT_TRUE(call("flood"));
    settle(300);
    EXPECT_EQ(open_page_windows(), 0);
    EXPECT_EQ(var("asked"), "1");
    // While the page loops its statements time out; then the page answers again.
    EXPECT_TRUE(wait_for([&] { return call("title") && var("t") == "P"; }, 60000));
    start_with_browser("function.flood()\n  browser.&b.execscript(\"for (var i = 0; i < 1000; i++) window.open('about:blank')\")\n"
                       "function.end\n");
    open(url);
    ASSERT_TRUE(call("flood"));
    settle(500);
    const int opened = open_page_windows();
    // Without this lower bound the limit below would also pass when no window opens at all.
    EXPECT_GT(opened, 0);
    EXPECT_LE(opened, 16);
    // The windows belong to the application, not to this test's script window, so they are closed
    // here; left open, they would be counted by a later call of open_page_windows. Hidden ones are
    // closed as well.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QWebEngineView")) w->close();
    settle(100);
}

TEST_F(BrowserTest, CrashedRendererReportsAndNavigatesAgain) {
    const std::string url = page("after.html", "<title>Again</title>");
    start_with_browser("event.browser:navigate:error\n  &err = browser.status()\nevent.end\n"
                       "function.title()\n  &t = browser.&b.html.x.title()\nfunction.end\n");
    ASSERT_TRUE(call("go", {"chrome://crash"}));
    EXPECT_TRUE(wait_for([&] { return var("err") != "<none>"; }));
    open(url);
    ASSERT_TRUE(call("title"));
    EXPECT_EQ(var("t"), "Again");
}

// The centre of the 500 x 400 browser is (250, 200) in its frame. frompoint takes screen
// coordinates, which are known only at run time, so they reach the script through the variables x
// and y.
TEST_F(BrowserTest, FromPointFindsTheBrowserUnderAScreenPoint) {
    const std::string url = page("fp.html", "<title>F</title>");
    start_with_browser("function.ask()\n  &inside = browser.frompoint(&x, &y)\n  &outside = browser.frompoint(900, 900)\n"
                       "  &h = browser.&b.handle()\nfunction.end\n");
    open(url);
    const QPoint centre = view()->frame()->mapToGlobal(QPoint(250, 200));
    host_->engine.set_variable("x", std::to_string(centre.x()));
    host_->engine.set_variable("y", std::to_string(centre.y()));
    ASSERT_TRUE(call("ask"));
    EXPECT_EQ(var("inside"), "0");
    EXPECT_EQ(var("outside"), "");
    // A browser's handle is that of the script window it sits in, not one of its own.
    EXPECT_EQ(var("h"), std::to_string(win(1)->winId()));
}

// A file the page offers: saved only where the user chose, never when the user cancels.
struct DownloadRow {
    const char* name;
    bool user_saves;
};

class DownloadTest : public BrowserTest, public ::testing::WithParamInterface<DownloadRow> {};

TEST_P(DownloadTest, SavedWhereTheUserChose) {
    // The data: address carries the file's content, so no server is needed. The page suggests
    // x.txt while the test picks chosen.txt, so a save that ignored the user's choice would not
    // create the target.
    const std::string url = page("dl.html", "<a id='d' download='x.txt' href='data:text/plain,hello'>d</a>");
    start_with_browser("function.click()\n  browser.&b.execscript(\"document.getElementById('d').click()\")\nfunction.end\n"
                       "event.browser:download:complete\n  &done = browser.&b.download.current()\nevent.end\n");
    open(url);
    const QString target = dir_.filePath("chosen.txt");
    bool asked = false;
    QTimer answer;
    // The save dialog is modal and keeps control in its own event loop, so the test can't answer
    // it in a straight line. The timer still fires inside that loop and answers from there; ticks
    // that find no file dialog do nothing.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        asked = true;
        if (GetParam().user_saves) {
            // As a user types the name: into the dialog's name field.
            if (auto* name = d->findChild<QLineEdit*>("fileNameEdit")) name->setText(target);
            // accept is protected in QFileDialog, so it is called by name through the meta-object
            // system.
            QMetaObject::invokeMethod(d, "accept");
        } else {
            d->reject();
        }
    });
    // Must run before the click, as the dialog may open before that call returns.
    answer.start(50);
    ASSERT_TRUE(call("click"));
    EXPECT_TRUE(wait_for([&] { return asked; }));
    // Lets a chosen save finish, and after a cancel gives a file that should not exist time to
    // appear.
    settle(500);
    answer.stop();
    QFile saved(target);
    if (GetParam().user_saves) {
        ASSERT_TRUE(wait_for([&] { return var("done") != "<none>"; }));
        // The five bytes of "hello", as counted when the download completes.
        EXPECT_EQ(var("done"), "5");
        ASSERT_TRUE(wait_for([&] { return saved.exists(); }, 2000)) << QDir(dir_.path()).entryList().join(' ').toStdString();
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), "hello");
    } else {
        EXPECT_FALSE(saved.exists());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DownloadTest,
                         ::testing::Values(DownloadRow{"UserSaves", true}, DownloadRow{"UserCancels", false}),
                         [](const auto& row_info) { return std::string(row_info.param.name); });

TEST_F(BrowserTest, SaveAsWritesThePageWhereTheUserChose) {
    const std::string url = page("keep.html", "<html><head><title>Kept</title></head><body>kept body</body></html>");
    start_with_browser("function.save()\n  browser.&b.saveas()\nfunction.end\n");
    open(url);
    const QString target = dir_.filePath("copy.html");
    // Counts the ticks that found a dialog. Accepting closes it, so one question adds one, and a
    // second question would be answered too but make the count 2.
    int dialogs = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        ++dialogs;
        if (auto* name = d->findChild<QLineEdit*>("fileNameEdit")) name->setText(target);
        QMetaObject::invokeMethod(d, "accept");
    });
    answer.start(50);
    ASSERT_TRUE(call("save"));
    QFile saved(target);
    // The file can exist before its content is written, so the wait also asks for a size above
    // zero.
    EXPECT_TRUE(wait_for([&] { return saved.exists() && saved.size() > 0; }));
    // The timer is still running here, so a further dialog that comes late is counted as well.
    settle(300);
    answer.stop();
    EXPECT_EQ(dialogs, 1);  // one question, not one more for the file the save makes
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Looks only for the body text, since a saved page need not match the source byte for byte.
    EXPECT_TRUE(saved.readAll().contains("kept body"));
}

// The page is plain red without a margin, so the centre pixel tells whether the page itself was
// painted. The script names -1 as the target, which is memory[0] on the C++ side.
TEST_F(BrowserTest, CopyToPaintsThePageIntoAPicture) {
    const std::string url = page("red.html", "<body style='margin:0;background:#ff0000'></body>");
    start_with_browser("function.shot()\n  browser.&b.copyto.-1()\nfunction.end\n");
    open(url);
    // The load is over when open returns, but the page may not be drawn yet; copying at once could
    // give a blank picture.
    settle(300);
    ASSERT_TRUE(call("shot"));
    ASSERT_TRUE(host_->draw.memory[0]);
    const QImage& im = host_->draw.memory[0]->image;
    ASSERT_EQ(im.size(), QSize(500, 400));
    const QColor c = im.pixelColor(250, 200);
    // Wide limits instead of exact red, so small colour differences in rendering don't fail the
    // test.
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 40);
}

TEST_F(BrowserTest, BrowserOfAClosedWindowAnswersNothing) {
    const std::string url = page("c.html", "<title>C</title>");
    start_with_browser("function.close()\n  window.&w.close()\nfunction.end\n"
                       "function.title()\n  &t = browser.&b.html.x.title()\nfunction.end\n");
    open(url);
    ASSERT_TRUE(call("close"));
    settle(100);
    ASSERT_TRUE(call("title"));
    EXPECT_EQ(var("t"), "");
}

}  // namespace
}  // namespace vyr::test
