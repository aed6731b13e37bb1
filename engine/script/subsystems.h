#pragma once
// The state of the families that live outside the language core (a serial port, the
// messages between engines, media channels, ...): one object per subsystem, made on its
// family's first statement and owned by the engine, so the engine does not grow a field
// per feature and a script that never uses a family never pays for it.
#include <memory>
#include <utility>
#include <vector>

namespace vyr {

class Subsystems {
public:
    Subsystems() = default;
    Subsystems(const Subsystems&) = delete;
    Subsystems& operator=(const Subsystems&) = delete;
    ~Subsystems() { clear(); }

    // The subsystem's state, made with its default constructor on first use.
    template <class T>
    T& get() {
        if (T* t = find<T>()) return *t;
        auto made = std::make_unique<T>();
        T* raw = made.get();
        slots_.push_back({key<T>(), Owned(made.release(), [](void* p) { delete static_cast<T*>(p); })});
        return *raw;
    }

    // The subsystem's state when its family has been used, else nullptr.
    template <class T>
    T* find() {
        for (auto& s : slots_)
            if (s.key == key<T>()) return static_cast<T*>(s.state.get());
        return nullptr;
    }

    // Releases every subsystem, the last made first (a later one may use an earlier one).
    void clear() {
        while (!slots_.empty()) {
            Owned last = std::move(slots_.back().state);
            slots_.pop_back();
        }
    }

private:
    using Owned = std::unique_ptr<void, void (*)(void*)>;
    struct Slot {
        const void* key;
        Owned state;
    };
    template <class T>
    static const void* key() {
        static const char tag = 0;
        return &tag;
    }
    std::vector<Slot> slots_;
};

}  // namespace vyr
