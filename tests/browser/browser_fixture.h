#pragma once
// An engine with a script window holding browsers, and pages written by the test.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <span>

#include "browser/browser_table.h"
#include "engine_fixture.h"

namespace vyr::test {

class BrowserTest : public EngineTest {
protected:
    // The script: window 1 at (0, 0) 500 x 400 with browser &b filling it, then `more`
    // (events and functions of the test).
    void start_with_browser(const std::string& more);
    // Writes a page into the test's folder; its file: address.
    std::string page(const std::string& name, const std::string& html);
    // Runs a script function to its end with the given arguments.
    bool call(const char* fn, std::vector<std::string> args = {});
    // Navigates browser 0 to the page and returns when the statement did.
    void open(const std::string& url) { ASSERT_TRUE(call("go", {url})); }
    browser::BrowserTable* table() { return host_->engine.subsystems.find<browser::BrowserTable>(); }
    browser::PageView* view(int id = 0) { return table() ? table()->page(id) : nullptr; }
    // Waits until the condition holds, at most `ms`.
    template <class F>
    bool wait_for(F done, int ms = 5000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            if (done()) return true;
            settle(20);
        }
        return done();
    }

    QTemporaryDir dir_;
};

}  // namespace vyr::test
