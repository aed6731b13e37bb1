// Counts the X11 replies a process waits for, loaded into it with LD_PRELOAD (an X server
// round trip is one such wait). SIGUSR2 appends "replies N" to $XCB_REPLY_COUNT_OUT, so a
// measure takes the difference of two snapshots; motion_cpu.sh uses it.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<unsigned long> waits{0};

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void snapshot(int) {
    const char* path = std::getenv("XCB_REPLY_COUNT_OUT");
    if (!path) return;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "replies %lu\n", waits.load());
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    if (write(fd, line, static_cast<std::size_t>(n)) < 0) {
    }
    close(fd);
}

[[gnu::constructor]] void install() { std::signal(SIGUSR2, snapshot); }

}  // namespace

extern "C" {

void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e) {
    static auto real = next<void* (*)(xcb_connection_t*, unsigned int, xcb_generic_error_t**)>("xcb_wait_for_reply");
    ++waits;
    return real(c, request, e);
}

void* xcb_wait_for_reply64(xcb_connection_t* c, uint64_t request, xcb_generic_error_t** e) {
    static auto real = next<void* (*)(xcb_connection_t*, uint64_t, xcb_generic_error_t**)>("xcb_wait_for_reply64");
    ++waits;
    return real(c, request, e);
}

xcb_generic_error_t* xcb_request_check(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    static auto real = next<xcb_generic_error_t* (*)(xcb_connection_t*, xcb_void_cookie_t)>("xcb_request_check");
    ++waits;
    return real(c, cookie);
}
}
