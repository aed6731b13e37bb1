/*
 * Opens both ends of a pseudo-terminal and moves bytes at the master under time limits, then runs
 * single statements on an engine. The constructor stops at the first step that fails, leaving a
 * descriptor at -1 for ok() to report. drain() is built on read(), and close_master() also serves
 * the destructor. run() fills the engine's word and argument slots before it dispatches.
 */
#include "pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "devices/device_families.h"

namespace devtest {

PtyPair::PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) return;
    path_ = name;
    // Held for the pair's whole life: on Linux a master whose slaves are all closed reads an
    // error, so bytes could not be collected after the engine closes its port.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
    if (slave_ >= 0) ::close(slave_);
    close_master();
}

std::vector<std::uint8_t> PtyPair::read(std::size_t n, int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    // Fixed once, so `timeout_ms` bounds the whole call and not each wait between pieces.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::vector<std::uint8_t> got;
    while (got.size() < n && master_ >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        std::uint8_t buf[65536];
        const std::size_t want = std::min(sizeof buf, n - got.size());
        const ssize_t r = ::read(master_, buf, want);
        if (r <= 0) break;
        got.insert(got.end(), buf, buf + r);
    }
    return got;
}

std::vector<std::uint8_t> PtyPair::drain(int quiet_ms) {
    std::vector<std::uint8_t> all;
    for (;;) {
        auto part = read(65536, quiet_ms);
        if (part.empty()) return all;
        all.insert(all.end(), part.begin(), part.end());
    }
}

bool PtyPair::write(std::initializer_list<std::uint8_t> bytes) {
    const std::vector<std::uint8_t> v(bytes);
    return ::write(master_, v.data(), v.size()) == static_cast<ssize_t>(v.size());
}

void PtyPair::close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

DeviceEngine::DeviceEngine() {
    vyr::install_device_families(e);
}

vyr::ResultText DeviceEngine::run(std::initializer_list<const char*> words,
                                  std::initializer_list<std::string> args) {
    // Slots keep their text between statements; a leftover word would make this statement a
    // different command.
    for (auto& h : e.header)
        h.clear();
    for (auto& a : e.args)
        a.clear();
    std::size_t k = 0;
    for (const char* w : words)
        e.header[k++] = w;
    k = 0;
    for (const auto& a : args)
        e.args[k++] = a;
    return e.dispatch_statement();
}

} // namespace devtest
