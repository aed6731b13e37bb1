// Motor packets a second to a pseudo-terminal whose far end a thread keeps reading: the
// engine's own time per packet statement, its write included (goal: under 10 us), and the
// same statement with no port open, which builds the packet and drops it (no system call).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "devices/device_families.h"
#include "script/compiler.h"
#include "script/engine.h"

namespace {

// A pseudo-terminal whose master a thread drains, as a device reading at full speed.
class DrainedPty {
  public:
    DrainedPty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
            ::ptsname_r(master_, name, sizeof name) != 0)
            return;
        path_ = name;
        reader_ = std::thread([this] {
            std::uint8_t buf[65536];
            while (!stop_) {
                pollfd p{master_, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0) {
                    const ssize_t n = ::read(master_, buf, sizeof buf);
                    if (n > 0) bytes_ += static_cast<std::uint64_t>(n);
                }
            }
        });
    }
    ~DrainedPty() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (master_ >= 0) ::close(master_);
    }
    DrainedPty(const DrainedPty&) = delete;
    DrainedPty& operator=(const DrainedPty&) = delete;
    const std::string& path() const { return path_; }

  private:
    int master_ = -1;
    std::string path_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> bytes_{0};
};

void statement(vyr::Engine& e, std::initializer_list<const char*> words,
               std::initializer_list<const char*> args) {
    for (auto& h : e.header)
        h.clear();
    for (auto& a : e.args)
        a.clear();
    std::size_t k = 0;
    for (const char* w : words)
        e.header[k++] = w;
    k = 0;
    for (const char* a : args)
        e.args[k++] = a;
}

bool open_port(vyr::Engine& e, const DrainedPty& pty) {
    statement(e, {"rs232", "open"}, {pty.path().c_str(), "115200", "8", "", "", "", "", "1000"});
    return e.dispatch_statement() == "1";
}

// One statement, dispatched again and again (the dispatcher leaves its words in place).
void BM_PositionPacket(benchmark::State& state) {
    const bool to_pty = state.range(0) != 0;
    vyr::Engine e;
    vyr::install_device_families(e);
    DrainedPty pty;
    if (to_pty && !open_port(e, pty)) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    statement(e, {"robot", "aimotor", "pos", "set"}, {"3", "0", "127"});
    for (auto _ : state)
        benchmark::DoNotOptimize(e.dispatch_statement());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(to_pty ? "written to a pty" : "no port: the engine's part");
}
BENCHMARK(BM_PositionPacket)->ArgName("to_pty")->Arg(1)->Arg(0)->UseRealTime();

// Thirty motors at once from a script array, each element read as an expression.
void BM_ArrayPacket30(benchmark::State& state) {
    vyr::Engine e;
    vyr::install_device_families(e);
    DrainedPty pty;
    if (!open_port(e, pty)) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const int pos = e.vars.find_or_create("servo");
    for (int k = 0; k < 30; ++k)
        e.vars.set_element(pos, k, std::to_string(90 + k));
    statement(e, {"robot", "aimotor", "pos", "setfromarray"}, {"servo", "3", "29"});
    for (auto _ : state)
        benchmark::DoNotOptimize(e.dispatch_statement());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("written to a pty");
}
BENCHMARK(BM_ArrayPacket30)->UseRealTime();

// A script's loop of packets, through the whole interpreter: what a script gets.
// Rates are of wall time: the device thread shares the machine.
void BM_ScriptPacketLoop(benchmark::State& state) {
    constexpr int kPackets = 1000;
    vyr::Engine e;
    vyr::install_device_families(e);
    DrainedPty pty;
    if (!open_port(e, pty)) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    std::string code;
    const auto failed = vyr::compile_source_text("event.go\n"
                                                 "  for(&i, 0, 1000)\n"
                                                 "    robot.aimotor.pos.set(1, 0, &i)\n"
                                                 "  for.next\n"
                                                 "event.end\n",
                                                 code);
    if (!failed.empty()) {
        state.SkipWithError("script did not compile");
        return;
    }
    e.load_code(code);
    for (auto _ : state)
        e.fire_event("go", false, 0, false);
    state.SetItemsProcessed(state.iterations() * kPackets);
    state.SetLabel("packets written to a pty");
}
BENCHMARK(BM_ScriptPacketLoop)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
