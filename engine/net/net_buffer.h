#pragma once
// The answer body read so far: blocks that never move once written, so a growing body is
// never copied on the way and never held twice; reads land in place.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vyr::net {

class NetBuffer {
public:
    void clear() {
        blocks_.clear();
        size_ = 0;
    }
    void append(const char* data, std::size_t n);
    // Room for at least `n` (at most kBlock) more bytes in one piece; commit(k) then keeps
    // the first k of them.
    char* room(std::size_t n);
    void commit(std::size_t n) {
        blocks_.back().used += n;
        size_ += n;
    }
    std::uint64_t size() const { return size_; }
    // The bytes up to the first zero byte.
    std::string text() const;
    // Writes every byte; false when the file cannot be written whole.
    bool save(const std::string& path) const;

    static constexpr std::size_t kBlock = 1 << 20;

private:
    struct Free {
        void operator()(char* p) const;
    };
    struct Block {
        Block();
        std::unique_ptr<char, Free> bytes;  // left uninitialised: filled by reads
        std::size_t used = 0;
    };
    std::vector<Block> blocks_;
    std::uint64_t size_ = 0;
};

}  // namespace vyr::net
