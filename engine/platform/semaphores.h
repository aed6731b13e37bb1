#pragma once
// Named counting semaphores that count running engines across processes. They start at
// 100; each running engine holds one raise.
#include <string>

namespace vyr::platform {

class CountingSemaphore {
public:
    explicit CountingSemaphore(const std::string& name);
    ~CountingSemaphore();
    CountingSemaphore(const CountingSemaphore&) = delete;
    CountingSemaphore& operator=(const CountingSemaphore&) = delete;
    void raise();
    void lower();  // waits at most 500 ms

private:
    void* sem_ = nullptr;
    int held_ = 0;
};

// The number of engines holding the semaphore of that name.
int count_instances(const std::string& name);

}  // namespace vyr::platform
