// The browser family's costs: a browser from browser:create to its page's document
// complete (the first, which starts the web engine, and a second), the engine's memory
// with one browser, and a page content round trip (html:x:title). Run under X (xvfb-run);
// as root the web engine's sandbox is turned off by the engine itself.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "host/qt_host.h"
#include "script/compiler.h"

namespace {

constexpr const char* kScript =
    "event.load\n"
    "  &w = window.create(1, \"\", 1, 1, 1, 0, 0)\n"
    "  window.&w.pos(0, 0, 400, 300)\n"
    "event.end\n"
    "function.make(&u)\n"
    "  &b = browser.create(&w)\n"
    "  browser.&b.pos(0, 0, 400, 300)\n"
    "  browser.&b.navigate(&u)\n"
    "function.end\n"
    "function.title()\n"
    "  &t = browser.0.html.x.title()\n"
    "function.end\n";

std::unique_ptr<vyr::gui::QtHost> g_host;

bool call(const char* fn, std::string arg = {}) {
    std::vector<std::string> args(13);
    args[0] = std::move(arg);
    return g_host->engine.call_function_sync(fn, args);
}

// Resident memory of a process and of its children (the web engine's helper processes).
long rss_kb(const std::string& pid) {
    std::ifstream f("/proc/" + pid + "/status");
    std::string key;
    long value = 0;
    while (f >> key)
        if (key == "VmRSS:") return f >> value, value;
    return 0;
}

long children_rss_kb(const std::string& pid) {
    long sum = 0;
    std::ifstream f("/proc/" + pid + "/task/" + pid + "/children");
    std::string child;
    while (f >> child) sum += rss_kb(child) + children_rss_kb(child);
    return sum;
}

void BM_TitleRoundTrip(benchmark::State& state) {
    for (auto _ : state) call("title");
    if (g_host->engine.get_variable("t").value_or("") != "Bench") state.SkipWithError("no title");
}
BENCHMARK(BM_TitleRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QFile page(dir.filePath("p.html"));
    if (!page.open(QIODevice::WriteOnly)) return 1;
    page.write("<html><head><title>Bench</title></head><body><p>A small page.</p></body></html>");
    page.close();
    const std::string url = QUrl::fromLocalFile(page.fileName()).toString().toStdString();

    g_host = std::make_unique<vyr::gui::QtHost>(std::vector<std::string>{"OrrelObjects", "bench.vyr"});
    std::string code;
    vyr::compile_source_text(kScript, code);
    g_host->engine.load_code(code);
    g_host->create_main_window();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200) app.processEvents();

    const std::string self = std::to_string(QCoreApplication::applicationPid());
    const long before = rss_kb(self);
    QElapsedTimer t;
    t.start();
    call("make", url);
    const double first = t.nsecsElapsed() / 1e6;
    const long with_one = rss_kb(self);
    const long helpers = children_rss_kb(self);
    t.restart();
    call("make", url);
    const double second = t.nsecsElapsed() / 1e6;
    std::printf("create -> documentcomplete, first browser (starts the web engine): %.1f ms\n", first);
    std::printf("create -> documentcomplete, second browser: %.1f ms\n", second);
    std::printf("engine memory: %ld MB before, %ld MB with one browser, plus %ld MB in the web engine's processes\n",
                before / 1024, with_one / 1024, helpers / 1024);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_host->shutdown_engine();
    g_host.reset();
    return 0;
}
