// Latency of one media channel, on the player the sound family uses: from `play` to the
// first sample at the output, and from the end of the media to the channel's stop (the
// family fires "finished" on that stop). The output is a pipe (a sink synchronised to the
// clock, as a sound card would be) drained by a thread that notes when bytes arrive.
// Goals: under 20 ms each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "host/module_loader.h"
#include "media/media_player.h"

namespace {

using Clock = std::chrono::steady_clock;
std::int64_t now_ns() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

int g_pipe[2];
std::atomic<std::int64_t> g_first{0};
constexpr double kSeconds = 0.3;

struct Listener : vyr::media::PlayerListener {
    std::atomic<std::int64_t> stopped_at{0};
    bool ready = false;
    void stopped() override { stopped_at = now_ns(); }
    void loaded() override { ready = true; }
    void failed(std::int32_t) override { std::abort(); }
};

void write_sine(const std::string& path) {
    const std::uint32_t rate = 44100, frames = std::uint32_t(kSeconds * rate), data = frames * 2;
    std::ofstream o(path, std::ios::binary);
    auto u16 = [&](std::uint32_t v) { o.put(char(v & 0xFF)).put(char((v >> 8) & 0xFF)); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    o.write("RIFF", 4), u32(36 + data), o.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(rate), u32(rate * 2);
    u16(2), u16(16), o.write("data", 4), u32(data);
    for (std::uint32_t i = 0; i < frames; ++i) u16(std::uint16_t(std::int16_t(9000 * std::sin(i * 0.0627))));
}

template <class Pred>
bool pump_until(Pred done, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

struct Channel {
    Listener listener;
    std::unique_ptr<vyr::media::Player> player;
    Channel() {
        auto entry = reinterpret_cast<vyr::media::MediaEngineEntry>(
            vyr::gui::module_symbol("media", vyr::media::kMediaEngineSymbol));
        if (!entry) std::abort();
        const std::string path = "/tmp/bench_sound_" + std::to_string(::getpid()) + ".wav";
        write_sine(path);
        player = entry()->make_player(listener);
        player->open(path, false);
        if (!pump_until([&] { return listener.ready; })) std::abort();
        ::unlink(path.c_str());
    }
    // One play to its end: first sample and stop, in ns from `play` and from the end.
    void play_once(std::int64_t& to_first, std::int64_t& end_to_stop) {
        g_first = 0;
        listener.stopped_at = 0;
        pump_until([] { return false; }, 30);  // the park after the previous end settles
        const std::int64_t t0 = now_ns();
        player->play();
        pump_until([&] { return g_first.load() != 0; });
        pump_until([&] { return listener.stopped_at.load() != 0; });
        to_first = g_first - t0;
        end_to_stop = listener.stopped_at - (g_first + std::int64_t(kSeconds * 1e9));
    }
};

Channel& channel() {
    static Channel c;
    return c;
}

void BM_PlayToFirstSample(benchmark::State& state) {
    for (auto _ : state) {
        std::int64_t first = 0, end = 0;
        channel().play_once(first, end);
        state.SetIterationTime(double(first) / 1e9);
    }
}
BENCHMARK(BM_PlayToFirstSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_EndOfMediaToStop(benchmark::State& state) {
    for (auto _ : state) {
        std::int64_t first = 0, end = 0;
        channel().play_once(first, end);
        state.SetIterationTime(double(std::max<std::int64_t>(end, 0)) / 1e9);
    }
}
BENCHMARK(BM_EndOfMediaToStop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (::pipe(g_pipe) != 0) return 1;
    const std::string sink = "fdsink sync=true fd=" + std::to_string(g_pipe[1]);
    ::setenv("VYR_AUDIO_SINK", sink.c_str(), 1);
    std::thread reader([] {
        char buf[65536];
        while (::read(g_pipe[0], buf, sizeof buf) > 0) {
            std::int64_t zero = 0;
            g_first.compare_exchange_strong(zero, now_ns());
        }
    });
    reader.detach();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::_Exit(0);  // the media engine keeps its threads for the life of the process
}
