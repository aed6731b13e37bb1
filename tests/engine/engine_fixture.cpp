/*
 * Compiles script text and runs it in an engine within the test process. start() stops what is
 * running, builds a new host, fires both initialize events before the main window exists, then
 * waits for "load". stop() shuts the hosts down, lets pending events run and only then destroys
 * them. last_message() and var_of() read the results back.
 */
#include "engine_fixture.h"

#include <QTimer>
#include <string_view>

#include "script/compiler.h"

namespace vyr::test {

std::unique_ptr<gui::QtHost> EngineTest::make_host(const std::string& source) {
    auto h = std::make_unique<gui::QtHost>(std::vector<std::string>{"OrrelObjects", "test.vyr", "p1"});
    std::string code;
    // A compile error marks the test as failed but does not end it.
    for (const auto& failure : compile_source_text(source, code))
        ADD_FAILURE() << "line " << failure.line << ": " << compile_result_message(failure.code);
    h->engine.load_code(code);
    h->engine.fire_event("_initialize", true, 0, false);
    h->engine.fire_event("initialize", true, 0, false);
    h->create_main_window();
    return h;
}

void EngineTest::start(const std::string& source) {
    stop();
    host_ = make_host(source);
    settle(60);  // the main window's first tick fires "load"
}

gui::QtHost& EngineTest::start_other(const std::string& source) {
    others_.push_back(make_host(source));
    settle(60);
    return *others_.back();
}

void EngineTest::stop_host(gui::QtHost& h) {
    // An engine that a script has already ended is not shut down twice.
    if (!h.engine.closing) {
        h.engine.cancel_close = false;
        h.shutdown_engine();
    }
}

void EngineTest::stop() {
    if (!host_ && others_.empty()) return;
    for (auto& o : others_) stop_host(*o);
    if (host_) stop_host(*host_);
    settle(20);
    others_.clear();
    host_.reset();
    // Delivers outstanding deleteLater() requests now, before another engine starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Shutting down asked the application to quit, which would also end the next modal
    // loop at once: a loop of the application's own takes that request.
    QObject guard;
    QTimer::singleShot(0, &guard, [] { QCoreApplication::exit(0); });
    QApplication::exec();
}

std::string var_of(gui::QtHost& h, const char* name) { return h.engine.get_variable(name).value_or("<none>"); }

std::string EngineTest::last_message() const {
    static constexpr std::string_view kSep = "^\xA8~^~";
    std::string_view r = host_->engine.last_error;
    // Skips two fields, so the third is returned; a record with fewer gives an empty string.
    for (int field = 0; field < 2; ++field) {
        const std::size_t at = r.find(kSep);
        if (at == std::string_view::npos) return {};
        r.remove_prefix(at + kSep.size());
    }
    return std::string(r.substr(0, r.find(kSep)));
}

void EngineTest::drag_to(QWidget* w, QPoint local) {
    QMouseEvent ev(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

}  // namespace vyr::test
