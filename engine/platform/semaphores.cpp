#include "platform/semaphores.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/file_lock.h"

namespace vyr::platform {

namespace {

// Counter names come from scripts: any bytes, any length. Each becomes one plain folder
// name; a long one keeps its start and a checksum of the whole.
std::string folder_name(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '-') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (out.empty()) out = "%";
    constexpr std::size_t kLongest = 180;
    if (out.size() > kLongest) {
        std::uint64_t h = 1469598103934665603ull; // FNV-1a
        for (char ch : name)
            h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
        std::string tail = "~";
        for (int shift = 60; shift >= 0; shift -= 4)
            tail += kHex[(h >> shift) & 15];
        out = out.substr(0, 120) + tail;
    }
    return out;
}

bool same_file(int fd, const std::string& path) {
    struct stat a {
    }, b{};
    return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

std::atomic<unsigned> g_next_lock{0}; // several engines in one process hold one name each

} // namespace

std::string instance_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/OrrelObjects/instances";
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    return base + "/OrrelObjects-" + std::to_string(getuid()) + "/instances";
}

InstanceLock::InstanceLock(std::string_view name) {
    const std::string folder = instance_folder() + "/" + folder_name(name);
    if (!make_private_folders(folder)) return;
    path_ = folder + "/" + std::to_string(getpid()) + "-" + std::to_string(g_next_lock++);
    // A count may find the new file before it is locked and remove it as left over; the
    // lock is ours only when the name still leads to the locked file.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return;
        if (lock_open_file(fd, true, 2000) && same_file(fd, path_)) {
            fd_ = fd;
            return;
        }
        close(fd);
    }
}

InstanceLock::~InstanceLock() {
    if (fd_ < 0) return;
    unlink(path_.c_str());
    close(fd_);
}

int count_instances(std::string_view name) {
    const std::string folder = instance_folder() + "/" + folder_name(name);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return 0;
    int count = 0;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string file = entry->d_name;
        if (file == "." || file == "..") continue;
        const std::string path = folder + "/" + file;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
                // Nobody holds it: its engine ended without removing it.
                if (same_file(fd, path)) unlink(path.c_str());
            } else if (errno == EWOULDBLOCK) {
                ++count;
            }
        }
        close(fd);
    }
    return count;
}

} // namespace vyr::platform
