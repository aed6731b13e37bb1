// How a browser shows its pages: offline and online, silent pages, text sizes, its history
// and the background of its window.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include "browser_fixture.h"

namespace vyr::test {
namespace {

// A web server on the loopback interface, serving one page titled "Web", shared by the tests
// of a suite.
class LoopbackServer {
public:
    LoopbackServer() {
        QFile page(dir_.filePath("web.html"));
        if (page.open(QIODevice::WriteOnly)) page.write("<html><head><title>Web</title></head><body>web</body></html>");
        page.close();
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start("python3", {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", dir_.path()});
        // The server says its port once it listens.
        static const QRegularExpression said("port (\\d+)");
        QByteArray out;
        while (server_.waitForReadyRead(10000)) {
            out += server_.readAll();
            const auto m = said.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                port_ = m.captured(1).toInt();
                break;
            }
        }
    }
    ~LoopbackServer() {
        server_.kill();
        server_.waitForFinished(5000);
    }
    bool up() const { return port_ > 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/web.html"; }

private:
    QTemporaryDir dir_;
    QProcess server_;
    int port_ = 0;
};

// A browser switched offline and back as `switches` lists ("1" offline, "0" online, in that
// order), then sent to a page over http or to a file.
struct OfflineRow {
    const char* name;
    std::vector<const char*> switches;
    bool over_http;
    const char* title;  // of the page shown afterwards; "<other>" for anything but the page's
    bool error;         // browser:navigate:error fired
};

void PrintTo(const OfflineRow& row, std::ostream* os) { *os << row.name; }

class OfflineTest : public BrowserTest, public ::testing::WithParamInterface<OfflineRow> {
protected:
    static void SetUpTestSuite() { server_ = new LoopbackServer; }
    static void TearDownTestSuite() { delete server_; }
    static LoopbackServer* server_;
};
LoopbackServer* OfflineTest::server_ = nullptr;

TEST_P(OfflineTest, PageShown) {
    const OfflineRow& row = GetParam();
    ASSERT_TRUE(server_->up()) << "python3 -m http.server did not start";
    const std::string local = page("local.html", "<html><head><title>Local</title></head><body>here</body></html>");
    start_with_browser("function.offline(&v)\n  browser.&b.offline(&v)\nfunction.end\n"
                       "function.title()\n  &t = browser.&b.html.x.title()\nfunction.end\n"
                       "event.browser:navigate:error\n  &err = browser.status()\nevent.end\n");
    for (const char* s : row.switches) ASSERT_TRUE(call("offline", {s}));
    open(row.over_http ? server_->url() : local);
    ASSERT_TRUE(call("title"));
    if (std::string(row.title) == "<other>") {
        EXPECT_NE(var("t"), "Web");
    } else {
        EXPECT_EQ(var("t"), row.title);
    }
    EXPECT_EQ(var("err") != "<none>", row.error) << var("err");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OfflineTest,
    ::testing::Values(OfflineRow{"HttpLoadsOnline", {}, true, "Web", false},
                      OfflineRow{"HttpBlockedWhileOffline", {"1"}, true, "<other>", true},
                      OfflineRow{"FileLoadsWhileOffline", {"1"}, false, "Local", false},
                      OfflineRow{"HttpLoadsBackOnline", {"1", "0"}, true, "Web", false},
                      OfflineRow{"OnlyAOneSwitchesOffline", {"yes"}, true, "Web", false}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

// The page goes back online in the same browser after it was refused.
TEST_F(BrowserTest, OfflineRefusalDoesNotStick) {
    LoopbackServer server;
    ASSERT_TRUE(server.up());
    start_with_browser("function.offline(&v)\n  browser.&b.offline(&v)\nfunction.end\n"
                       "function.title()\n  &t = browser.&b.html.x.title()\nfunction.end\n");
    ASSERT_TRUE(call("offline", {"1"}));
    open(server.url());
    ASSERT_TRUE(call("title"));
    EXPECT_NE(var("t"), "Web");
    ASSERT_TRUE(call("offline", {"0"}));
    open(server.url());
    ASSERT_TRUE(call("title"));
    EXPECT_EQ(var("t"), "Web");
}

// A page that asks the user something while it loads.
struct SilentRow {
    const char* name;
    const char* silent;  // argument of browser.<id>.silent
    const char* script;  // sets the title from the answer
    const char* title;
    bool dialog;  // a dialog came up (the test answers it at once)
};

void PrintTo(const SilentRow& row, std::ostream* os) { *os << row.name; }

class SilentTest : public BrowserTest, public ::testing::WithParamInterface<SilentRow> {};

TEST_P(SilentTest, Dialogs) {
    const SilentRow& row = GetParam();
    const std::string url = page("ask.html", std::string("<html><body><script>") + row.script + "</script></body></html>");
    start_with_browser("function.silent(&v)\n  browser.&b.silent(&v)\nfunction.end\n"
                       "function.title()\n  &t = browser.&b.html.x.title()\nfunction.end\n");
    ASSERT_TRUE(call("silent", {row.silent}));
    int dialogs = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            d->reject();
        }
    });
    answer.start(50);
    open(url);
    ASSERT_TRUE(call("title"));
    settle(200);
    answer.stop();
    EXPECT_EQ(var("t"), row.title);
    EXPECT_EQ(dialogs > 0, row.dialog);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SilentTest,
    ::testing::Values(SilentRow{"AlertShownWhenNotSilent", "0", "alert('hi'); document.title = 'after'", "after", true},
                      SilentRow{"AlertDoesNotBlockWhenSilent", "1", "alert('hi'); document.title = 'after'", "after", false},
                      SilentRow{"ConfirmAnswersNoWhenSilent", "1", "document.title = confirm('sure?') ? 'yes' : 'no'", "no", false},
                      SilentRow{"PromptAnswersNothingWhenSilent", "1",
                                "document.title = prompt('name?', 'x') === null ? 'none' : 'some'", "none", false}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

double zoom_of(browser::PageView* p) { return p->view()->property("zoomFactor").toDouble(); }

// Text sizes 0 to 4 grow the page in that order, 2 being its own size; the page then has
// less room for its lines.
TEST_F(BrowserTest, ZoomLevelsGrowThePageInOrder) {
    const std::string url = page("z.html", "<title>Z</title>");
    start_with_browser("function.zoom(&l)\n  browser.&b.zoom(&l)\nfunction.end\n"
                       "function.room()\n  browser.&b.execscript(\"document.title = window.innerWidth\")\n"
                       "  &w = browser.&b.html.x.title()\nfunction.end\n");
    open(url);
    std::vector<double> factors;
    for (const char* level : {"0", "1", "2", "3", "4"}) {
        ASSERT_TRUE(call("zoom", {level}));
        factors.push_back(zoom_of(view()));
    }
    EXPECT_DOUBLE_EQ(factors[2], 1.0);
    for (std::size_t i = 1; i < factors.size(); ++i) EXPECT_LT(factors[i - 1], factors[i]) << "level " << i;
    // The page sees the size: fewer CSS pixels across at the largest text than at the smallest.
    // The view is 504 pixels wide (the browser's 500 and its hidden border).
    auto width = [&] { return call("room") ? QString::fromStdString(var("w")).toInt() : 0; };
    ASSERT_TRUE(call("zoom", {"0"}));
    int small = 0;
    ASSERT_TRUE(wait_for([&] { return (small = width()) > 504; })) << small;
    ASSERT_TRUE(call("zoom", {"4"}));
    int large = 0;
    EXPECT_TRUE(wait_for([&] { return (large = width()) > 0 && large < 504; })) << small << " then " << large;
}

// A level outside 0 to 4 leaves the page as it was; an empty one is the default, level 2.
struct ZoomRow {
    const char* name;
    const char* level;
    bool normal_size;  // the page is back at its own size; otherwise it keeps level 4
};

void PrintTo(const ZoomRow& row, std::ostream* os) { *os << row.name; }

class ZoomTest : public BrowserTest, public ::testing::WithParamInterface<ZoomRow> {};

TEST_P(ZoomTest, Level) {
    const std::string url = page("z.html", "<title>Z</title>");
    start_with_browser("function.zoom(&l)\n  browser.&b.zoom(&l)\nfunction.end\n");
    open(url);
    ASSERT_TRUE(call("zoom", {"4"}));
    const double largest = zoom_of(view());
    ASSERT_GT(largest, 1.0);
    ASSERT_TRUE(call("zoom", {GetParam().level}));
    EXPECT_DOUBLE_EQ(zoom_of(view()), GetParam().normal_size ? 1.0 : largest);
}

INSTANTIATE_TEST_SUITE_P(Rows, ZoomTest,
                         ::testing::Values(ZoomRow{"EmptyIsLevelTwo", "", true}, ZoomRow{"LevelTwo", "2", true},
                                           ZoomRow{"AboveFourIgnored", "5", false}, ZoomRow{"NegativeIgnored", "-1", false},
                                           ZoomRow{"HugeIgnored", "99999999999", false}),
                         [](const auto& row_info) { return std::string(row_info.param.name); });

// Two pages visited, then the history moved through.
struct HistoryRow {
    const char* name;
    std::vector<const char*> moves;  // "goback" / "goforward"
    const char* title;               // of the page shown at the end
};

void PrintTo(const HistoryRow& row, std::ostream* os) { *os << row.name; }

class HistoryTest : public BrowserTest, public ::testing::WithParamInterface<HistoryRow> {};

TEST_P(HistoryTest, Moves) {
    const std::string first = page("first.html", "<title>First</title>");
    const std::string second = page("second.html", "<title>Second</title>");
    start_with_browser("function.move(&m)\n  browser.&b.&m()\nfunction.end\n"
                       "function.title()\n  &t = browser.&b.html.x.title()\nfunction.end\n");
    open(first);
    open(second);
    for (const char* m : GetParam().moves) {
        ASSERT_TRUE(call("move", {m}));
        // A move does not wait for its page; the test waits until the browser has settled.
        settle(200);
        ASSERT_TRUE(wait_for([&] { return !view()->loading(); }));
    }
    ASSERT_TRUE(call("title"));
    EXPECT_EQ(var("t"), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HistoryTest,
    ::testing::Values(HistoryRow{"BackShowsTheFirst", {"goback"}, "First"},
                      HistoryRow{"BackThenForwardShowsTheSecond", {"goback", "goforward"}, "Second"},
                      HistoryRow{"BackTwiceStaysAtTheFirst", {"goback", "goback"}, "First"},
                      HistoryRow{"ForwardWithNothingAheadStays", {"goforward"}, "Second"}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

// The browser's own window shows its background where the page does not cover it (before
// the script has placed the page, the page covers only a corner).
struct BackColourRow {
    const char* name;
    const char* colour;
    QColor shown;
};

void PrintTo(const BackColourRow& row, std::ostream* os) { *os << row.name; }

class BackColourTest : public BrowserTest, public ::testing::WithParamInterface<BackColourRow> {};

TEST_P(BackColourTest, Shown) {
    start("event.load\n"
          "  &w = window.create(1, \"\", 1, 1, 1, 0, 0)\n"
          "  &b = browser.create(&w)\n"
          "event.end\n"
          "function.colour(&c)\n  browser.&b.rzbackcolor(&c)\nfunction.end\n");
    ASSERT_NE(view(), nullptr);
    ASSERT_TRUE(call("colour", {GetParam().colour}));
    const QImage shot = view()->frame()->grab().toImage();
    const QRect page = view()->view()->geometry();
    const QPoint outside(page.right() + 20, page.bottom() + 20);
    ASSERT_TRUE(shot.rect().contains(outside));
    EXPECT_EQ(shot.pixelColor(outside).rgb(), GetParam().shown.rgb()) << shot.pixelColor(outside).name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, BackColourTest,
                         ::testing::Values(BackColourRow{"RedInTheLowestByte", "255", QColor(255, 0, 0)},
                                           BackColourRow{"GreenInTheMiddleByte", "65280", QColor(0, 255, 0)},
                                           BackColourRow{"BlueInTheHighByte", "16711680", QColor(0, 0, 255)},
                                           BackColourRow{"EmptyIsBlack", "", QColor(0, 0, 0)}),
                         [](const auto& row_info) { return std::string(row_info.param.name); });

}  // namespace
}  // namespace vyr::test
