/*
 * Lets engines share a file without clashing and keeps its timestamp telling. A FileLock opens the
 * file and passes the descriptor to lock_open_file, which polls flock until it succeeds or time
 * runs out; the descriptor is stored only once locked, so held() need only test it. A writer takes
 * stamp_of before changing a file and hands that stamp to advance_modified_time afterwards.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace vyr::platform {

namespace {

constexpr std::int64_t kMillisecond = 1'000'000;

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

bool lock_open_file(int fd, bool exclusive, int patience_ms) {
    const int op = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
    // LOCK_NB makes each try return at once, so the deadline is tested between tries; a patience
    // of 0 still gets one try.
    for (;;) {
        if (flock(fd, op) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FileLock::FileLock(const std::string& path, Mode mode, int patience_ms) {
    // Without O_CLOEXEC a started program would inherit the descriptor and could keep the lock
    // after this object is gone. O_NOFOLLOW refuses a symbolic link as the last path component.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !lock_open_file(fd, mode == Mode::Exclusive, patience_ms)) {
        close(fd);
        return;
    }
    fd_ = fd;
}

FileLock::~FileLock() {
    if (fd_ >= 0) close(fd_); // closing the file lets go of the lock
}

FileStamp stamp_of(const std::string& path) {
    FileStamp s;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.regular = S_ISREG(st.st_mode);
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified_ns = nanoseconds(st.st_mtim);
    return s;
}

void advance_modified_time(const std::string& path, const FileStamp& before) {
    if (!before.exists) return;
    const FileStamp now = stamp_of(path);
    // With before at 5,900,000 ns and now at 5,950,000 ns both fall in millisecond 5, so the time
    // is set to 6,000,000 ns.
    if (!now.exists || now.modified_ns / kMillisecond > before.modified_ns / kMillisecond) return;
    const std::int64_t next = (before.modified_ns / kMillisecond + 1) * kMillisecond;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(next / 1'000'000'000);
    times[1].tv_nsec = static_cast<long>(next % 1'000'000'000);
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

bool make_private_folders(const std::string& path) {
    if (path.empty()) return false;
    // "/a/b" makes "/a", then "/a/b"; starting at 1 skips the leading slash. EEXIST also covers a
    // plain file of that name, hence the final folder test.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace vyr::platform
