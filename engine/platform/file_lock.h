#pragma once
// What engines need to share one file: an advisory lock over it, and its identity on disk.
// A lock belongs to its open file, so two engines in one process exclude each other as two
// processes do, and it goes with its process however that process ends.
#include <cstdint>
#include <string>

namespace vyr::platform {

class FileLock {
  public:
    enum class Mode { Shared, Exclusive };
    // Locks the file at `path`, making it when missing. Waits at most `patience_ms` for an
    // engine that holds it: another program that never lets go must not hang this one.
    FileLock(const std::string& path, Mode mode, int patience_ms = 5000);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// flock() on an open file, trying again until the lock is had or `patience_ms` passed.
bool lock_open_file(int fd, bool exclusive, int patience_ms);

// Identity and state of a file as the next reader sees it.
struct FileStamp {
    bool exists = false;
    bool regular = false; // a plain file (after links), not a folder, pipe or device
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
};
FileStamp stamp_of(const std::string& path);

// Gives the file a modification time at least one millisecond later than `before`, unless
// it already has one: readers that keep a parsed copy of the file compare its time in whole
// milliseconds (and size), and two writes within one clock tick would otherwise look alike.
void advance_modified_time(const std::string& path, const FileStamp& before);

// Makes the folder and its missing parents, new ones readable by the user only.
bool make_private_folders(const std::string& path);

} // namespace vyr::platform
