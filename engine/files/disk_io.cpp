// File access shared by the disk commands: POSIX calls, so that opening never blocks and
// every failure is a value.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <string_view>

#include "files/disk_internal.h"
#include "files/paths.h"

namespace vyr::disk {

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now; false when the close itself reported an error (delayed write errors).
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// An existing destination that is not a regular file, or is read-only, cannot be created.
bool may_overwrite(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return true;  // absent: open() decides
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

std::string script_path(std::string_view path) { return map_script_path(path); }

bool usable_path(const std::string& path) {
    return !path.empty() && path.find('\0') == std::string::npos;
}

int open_for_reading(const std::string& path) {
    if (!usable_path(path)) return -1;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

Io read_until(const std::string& path, char stop, std::string& out) {
    out.clear();
    Fd fd(open_for_reading(path));
    if (fd.get() < 0) return Io::NotOpened;
    struct stat st{};
    ::fstat(fd.get(), &st);
    std::array<char, 1 << 16> buffer;
    try {
        // The size is only a hint: files in /proc say 0, and a file may grow meanwhile.
        if (st.st_size > 0)
            out.reserve(static_cast<std::size_t>(
                std::min(static_cast<std::uint64_t>(st.st_size), kMaxFileText)));
        for (;;) {
            const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                out = std::string();
                return Io::Failed;
            }
            if (n == 0) break;
            std::string_view piece(buffer.data(), static_cast<std::size_t>(n));
            const std::size_t at = piece.find(stop);
            if (at != std::string_view::npos) piece = piece.substr(0, at);
            if (out.size() + piece.size() > kMaxFileText) {  // more than a text may hold
                out = std::string();
                return Io::Failed;
            }
            out.append(piece);
            if (at != std::string_view::npos) break;
        }
    } catch (const std::bad_alloc&) {
        out = std::string();
        return Io::Failed;
    }
    // A stop byte near the start of a big file leaves most of the room unused.
    if (out.capacity() > 2 * out.size() + 65536) out.shrink_to_fit();
    return Io::Ok;
}

Io write_file(const std::string& path, std::string_view bytes) {
    if (!usable_path(path) || !may_overwrite(path)) return Io::NotOpened;
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
    if (fd.get() < 0) return Io::NotOpened;
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Io::NotOpened;
    if (!write_all(fd.get(), bytes.data(), bytes.size())) return Io::Failed;
    return fd.close() ? Io::Ok : Io::Failed;
}

bool is_read_only(const std::string& path) {
    struct stat st{};
    return usable_path(path) && ::stat(path.c_str(), &st) == 0 &&
           (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool copy_file(const std::string& from, const std::string& to, bool fail_if_exists) {
    if (!usable_path(to)) return false;
    Fd in(open_for_reading(from));
    if (in.get() < 0) return false;
    struct stat src{};
    if (::fstat(in.get(), &src) != 0) return false;
    struct stat dst{};
    if (::stat(to.c_str(), &dst) == 0) {
        if (fail_if_exists) return false;
        // Copying a file onto itself would truncate it before reading it.
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return false;
        if (!may_overwrite(to)) return false;
    }
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC;
    if (fail_if_exists) flags |= O_EXCL;
    Fd out(::open(to.c_str(), flags, 0600));
    if (out.get() < 0) return false;
    struct stat made{};
    if (::fstat(out.get(), &made) != 0 || !S_ISREG(made.st_mode)) return false;

    bool ok = true;
    std::array<char, 1 << 16> buffer;
    for (;;) {
        ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!write_all(out.get(), buffer.data(), static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    if (ok) {
        // The copy keeps the source's date; its attributes become "archive" alone, which
        // here means the source's permissions with the read-only state cleared.
        const struct timespec times[2] = {{0, UTIME_OMIT}, src.st_mtim};
        ::futimens(out.get(), times);
        ::fchmod(out.get(), (src.st_mode & 0777) | S_IWUSR);
    }
    if (!out.close()) ok = false;
    if (!ok) ::unlink(to.c_str());
    return ok;
}

}  // namespace vyr::disk
