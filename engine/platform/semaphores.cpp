#include "platform/semaphores.h"

#include <fcntl.h>
#include <semaphore.h>

#include <cerrno>
#include <ctime>

namespace vyr::platform {

namespace {

constexpr unsigned kInitial = 100;

// POSIX names are one path component.
std::string posix_name(const std::string& name) {
    std::string out = "/";
    for (char c : name) out += (c == '/' || c == '\0') ? '_' : c;
    return out.substr(0, 250);
}

sem_t* open_sem(const std::string& name) {
    sem_t* s = sem_open(posix_name(name).c_str(), O_CREAT, 0666, kInitial);
    return s == SEM_FAILED ? nullptr : s;
}

void timed_wait(sem_t* s) {
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += 500'000'000;
    if (until.tv_nsec >= 1'000'000'000) {
        until.tv_sec += 1;
        until.tv_nsec -= 1'000'000'000;
    }
    while (sem_timedwait(s, &until) != 0 && errno == EINTR) {
    }
}

}  // namespace

CountingSemaphore::CountingSemaphore(const std::string& name) : sem_(open_sem(name)) {}

CountingSemaphore::~CountingSemaphore() {
    while (held_ > 0) lower();
    if (sem_) sem_close(static_cast<sem_t*>(sem_));
}

void CountingSemaphore::raise() {
    if (sem_ && sem_post(static_cast<sem_t*>(sem_)) == 0) ++held_;
}

void CountingSemaphore::lower() {
    if (!sem_ || held_ == 0) return;
    timed_wait(static_cast<sem_t*>(sem_));
    --held_;
}

int count_instances(const std::string& name) {
    sem_t* s = open_sem(name);
    if (!s) return 0;
    int value = 0;
    sem_getvalue(s, &value);
    sem_close(s);
    return value - static_cast<int>(kInitial);
}

}  // namespace vyr::platform
