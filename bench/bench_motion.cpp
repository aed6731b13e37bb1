// The cost of animation: 50 windows gliding at once, each 20 ms frame being 50 motion ticks
// (each firing "anim:move" into a handler) and the idle step that places the windows.
// 5% of a core is 1 ms of work per 20 ms frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <string>

#include "host/qt_host.h"
#include "script/compiler.h"
#include "windows/host_window.h"
#include "windows/motion.h"

namespace {

constexpr int kWindows = 50;

std::string compiled(const std::string& source) {
    std::string code;
    vyr::compile_source_text(source, code);
    return code;
}

void run_frames(benchmark::State& state, bool place) {
    vyr::gui::QtHost host({"OrrelObjects", "bench.vyr"});
    host.engine.load_code(compiled(R"(
event.anim:move
  var.inc(moves)
event.end
)"));
    host.create_main_window();
    for (int k = 0; k < kWindows; ++k) {
        int i = host.create_window(-1, true);
        auto& s = host.windows[i];
        s.window->setGeometry(20 * k, 10 * k, 40, 40);
        s.pos_x = 2000.0f * k;
        s.pos_y = 1000.0f * k;
        s.sensibility = 1;
        s.friction = 0;
        s.speed = 300;
        s.heading = (k * 37) % 360;
    }
    for (QElapsedTimer t; !t.isValid() || t.elapsed() < 100;) {
        if (!t.isValid()) t.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);  // let the windows appear
    }
    for (auto _ : state) {
        for (int i = 1; i <= kWindows; ++i) {
            host.windows[i].speed = 300;  // keep them all moving
            vyr::gui::motion_tick(host, i);
        }
        if (place) QCoreApplication::processEvents();  // the idle step moves the real windows
    }
    host.shutdown_engine();
}
// The whole frame: ticks, events, and the real windows moved on the display.
void BM_FrameOf50MovingWindows(benchmark::State& state) { run_frames(state, true); }
// The ticks alone: motion arithmetic and the "anim:move" events.
void BM_TicksOf50MovingWindows(benchmark::State& state) { run_frames(state, false); }
BENCHMARK(BM_FrameOf50MovingWindows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TicksOf50MovingWindows)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
