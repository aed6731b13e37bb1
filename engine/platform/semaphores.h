#pragma once
// The engines' named counters ("sem_dedazaziv" and one per package id and family id): how
// many engines run, across processes. Each engine holds an advisory lock on a file of its
// own, one per counter name, for as long as it runs; a count probes those locks. A lock ends
// with its process, so an engine that crashed or was killed is no longer counted (and the
// next count removes its file); a named semaphore would stay raised by it for good.
#include <string>
#include <string_view>

namespace vyr::platform {

// The counter every running engine holds; packages add two of their own, this name followed
// by their package id and by their family id.
inline constexpr std::string_view kEngineCounter = "sem_dedazaziv";

class InstanceLock {
  public:
    explicit InstanceLock(std::string_view name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
    std::string path_;
};

// The number of live engines holding the counter of that name, the caller included. For
// every engine of the machine: count_instances(kEngineCounter).
int count_instances(std::string_view name);

// Where the lock files live: $XDG_RUNTIME_DIR/OrrelObjects/instances, or without that
// variable a private folder under $TMPDIR (or /tmp).
std::string instance_folder();

} // namespace vyr::platform
