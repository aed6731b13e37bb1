// Pages and links far outside the usual: each must end in a clear result, without a crash
// and without holding the engine.
#include "browser_fixture.h"

namespace vyr::test {
namespace {

// A big page: the navigation ends, the page answers, and its source comes whole while it
// fits in a script line; a bigger one is refused with the engine's line error.
struct BigPageRow {
    const char* name;
    std::size_t megabytes;
    bool whole_source;
};

void PrintTo(const BigPageRow& row, std::ostream* os) { *os << row.name; }

class BigPageTest : public BrowserTest, public ::testing::WithParamInterface<BigPageRow> {};

TEST_P(BigPageTest, LoadsAndAnswers) {
    const std::size_t size = GetParam().megabytes << 20;
    const std::string line = "<p>a line of text that is repeated until the page is as big as asked</p>\n";
    // Kept out of the layout, which would otherwise take most of a minute.
    std::string html = "<html><head><title>Big</title></head><body><div hidden>";
    html.reserve(size + line.size() + 64);
    while (html.size() < size) html += line;
    html += "</div><p id='last'>end</p></body></html>";
    const std::string url = page("big.html", html);
    html.clear();
    html.shrink_to_fit();
    start_with_browser("function.ask()\n  &t = browser.&b.html.x.title()\n"
                       "  &last = browser.&b.html.get.element.content(p, id, last)\n"
                       "  &src = browser.&b.getsource()\nfunction.end\n");
    open(url);
    ASSERT_TRUE(call("ask"));
    EXPECT_EQ(var("t"), "Big");
    EXPECT_EQ(var("last"), "end");
    const std::string src = var("src");
    if (GetParam().whole_source) {
        EXPECT_GT(src.size(), size - 200);
        EXPECT_TRUE(src.ends_with("<p id=\"last\">end</p></body>")) << src.substr(src.size() - std::min<std::size_t>(src.size(), 80));
    } else {
        EXPECT_EQ(src, "<none>") << src.size() << " bytes";
        EXPECT_EQ(last_message(), "The line is too long after expansion.");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BigPageTest,
                         ::testing::Values(BigPageRow{"OneMegabyteSourceComesWhole", 1, true},
                                           BigPageRow{"FiftyMegabyteSourceIsRefused", 50, false}),
                         [](const auto& row_info) { return std::string(row_info.param.name); });

// 100,000 matching elements: every one lands in the array, in document order.
TEST_F(BrowserTest, ElementListOfAHundredThousand) {
    constexpr int kCount = 100000;
    std::string html = "<html><body>";
    for (int i = 0; i < kCount; ++i) html += "<a href='p" + std::to_string(i) + "'>x</a>";
    html += "</body></html>";
    const std::string url = page("many.html", html);
    start_with_browser("function.collect()\n  browser.&b.html.get.element.list(a, \"\", \"\", href, links)\nfunction.end\n");
    open(url);
    ASSERT_TRUE(call("collect"));
    for (int i = 0; i < kCount; i += 9973) {
        const std::string element = "links[" + std::to_string(i) + "]";
        EXPECT_EQ(var(element.c_str()), "p" + std::to_string(i));
    }
    EXPECT_EQ(var("links[99999]"), "p99999");
}

// A "vyr:" link the test clicks, and what the functions it names receive.
struct OddLinkRow {
    const char* name;
    const char* href;   // the link, followed by `pad` letters x
    std::size_t pad;
    std::string first;   // the function's first parameter afterwards, "<none>" when not run
    std::string second;  // its second parameter
    bool error;          // browser:command:error fired
};

void PrintTo(const OddLinkRow& row, std::ostream* os) { *os << row.name; }

class OddLinkTest : public BrowserTest, public ::testing::WithParamInterface<OddLinkRow> {};

TEST_P(OddLinkTest, PageCommand) {
    const OddLinkRow& row = GetParam();
    const std::string href = row.href + std::string(row.pad, 'x');
    const std::string url = page("odd.html", "<a id='l' href='" + href + "'>go</a>");
    start_with_browser("function.one(&x)\n  &first = &x\nfunction.end\n"
                       "function.two(&x, &y)\n  &first = &x\n  &second = &y\nfunction.end\n"
                       "function.none()\n  &first = ran\nfunction.end\n"
                       "function.click()\n  browser.&b.execscript(\"document.getElementById('l').click()\")\nfunction.end\n"
                       "function.status()\n  &url = browser.&b.get.url()\nfunction.end\n"
                       "event.browser:command:error\n  &error = 1\nevent.end\n");
    open(url);
    // A parameter the link does not fill must not keep an older value.
    host_->engine.set_variable("y", "old");
    ASSERT_TRUE(call("click"));
    wait_for([&] { return var("first") != "<none>" || var("error") != "<none>"; });
    settle(100);
    ASSERT_TRUE(call("status"));
    const std::string first = var("first");
    EXPECT_EQ(first.size(), row.first.size());
    EXPECT_TRUE(first == row.first) << first.substr(0, 80);
    EXPECT_EQ(var("second"), row.second);
    EXPECT_EQ(var("error") == "1", row.error);
    EXPECT_EQ(var("url"), url);  // the page stayed
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OddLinkTest,
    ::testing::Values(OddLinkRow{"HundredThousandCharacters", "vyr:one=", 100000 - 8, std::string(100000 - 8, 'x'), "<none>", false},
                      OddLinkRow{"FewerArgumentsThanParameters", "vyr:two=a", 0, "a", "", false},
                      OddLinkRow{"ArgumentForAFunctionWithoutParameters", "vyr:none=a", 0, "ran", "<none>", false},
                      OddLinkRow{"NoArgumentForAParameter", "vyr:one", 0, "", "<none>", false},
                      OddLinkRow{"LongNameOfNoFunction", "vyr:", 100000 - 4, "<none>", "<none>", true}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

}  // namespace
}  // namespace vyr::test
