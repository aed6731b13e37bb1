/*
 * Builds what the browser tests share: start_with_browser puts the window, the browser and a go
 * function ahead of the test's own script, and open later calls that go with an address from page.
 */
#include "browser_fixture.h"

#include <QFile>
#include <QUrl>

namespace vyr::test {

void BrowserTest::start_with_browser(const std::string& more) {
    start("event.load\n"
          "  &w = window.create(1, \"\", 1, 1, 1, 0, 0)\n"
          "  window.&w.pos(0, 0, 500, 400)\n"
          "  &b = browser.create(&w)\n"
          "  browser.&b.pos(0, 0, 500, 400)\n"
          "event.end\n"
          "function.go(&u)\n"
          "  browser.&b.navigate(&u)\n"
          "function.end\n" +
          more);
    settle(100);
}

std::string BrowserTest::page(const std::string& name, const std::string& html) {
    const QString path = dir_.filePath(QString::fromStdString(name));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(html.data(), static_cast<qint64>(html.size()));
    return QUrl::fromLocalFile(path).toString().toStdString();
}

bool BrowserTest::call(const char* fn, std::vector<std::string> args) {
    // Short lists are filled with empty strings to 13 arguments, so {url} becomes the address and
    // 12 blanks; a 14th would be dropped.
    args.resize(13);
    return host_->engine.call_function_sync(fn, args);
}

}  // namespace vyr::test
