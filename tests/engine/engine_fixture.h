#pragma once
// An engine made inside the test process, with real windows under the test's X server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "host/qt_host.h"
#include "windows/host_window.h"

namespace vyr::test {

class EngineTest : public ::testing::Test {
protected:
    // Compiles the script source, starts the engine as start-up does and lets "load" run.
    void start(const std::string& source);
    // Another engine in the same process, with windows of its own; stopped with the first.
    gui::QtHost& start_other(const std::string& source);
    void TearDown() override { stop(); }
    // Shuts the engine down and forgets it.
    void stop();
    static void settle(int ms) { QTest::qWait(ms); }
    std::string var(const char* name) { return host_->engine.get_variable(name).value_or("<none>"); }
    // The message of the last error record.
    std::string last_message() const;
    gui::HostWindow* win(int i) { return host_->windows[i].window; }
    void left_press(QWidget* w, QPoint p) { QTest::mousePress(w, Qt::LeftButton, {}, p); }
    void left_release(QWidget* w, QPoint p) { QTest::mouseRelease(w, Qt::LeftButton, {}, p); }
    // A move with the left button held (QTest's own move carries no buttons).
    void drag_to(QWidget* w, QPoint local);

    std::unique_ptr<gui::QtHost> host_;
    std::vector<std::unique_ptr<gui::QtHost>> others_;

private:
    static std::unique_ptr<gui::QtHost> make_host(const std::string& source);
    static void stop_host(gui::QtHost& h);
};

// A variable of any engine, "<none>" when it has no value.
std::string var_of(gui::QtHost& h, const char* name);

}  // namespace vyr::test
