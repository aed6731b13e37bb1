/*
 * Stores a growing body in fixed-size heap blocks. A writer asks room() for space in the last
 * block, fills it and calls commit() before asking again; append() does this for data held
 * elsewhere. text() and save() then walk the blocks in order.
 */
#include "net/net_buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vyr::net {

void NetBuffer::Free::operator()(char* p) const { std::free(p); }

NetBuffer::Block::Block() : bytes(static_cast<char*>(std::malloc(kBlock))) {
    if (!bytes) throw std::bad_alloc();
}

char* NetBuffer::room(std::size_t n) {
    n = std::min(n, kBlock);
    // A piece must be contiguous, so a last block with too little space is left partly empty and a
    // new one begun; `used` keeps the gap out of the output.
    if (blocks_.empty() || kBlock - blocks_.back().used < n) blocks_.emplace_back();
    Block& b = blocks_.back();
    return b.bytes.get() + b.used;
}

void NetBuffer::append(const char* data, std::size_t n) {
    while (n > 0) {
        const std::size_t take = std::min(n, kBlock);
        std::memcpy(room(take), data, take);
        commit(take);
        data += take;
        n -= take;
    }
}

std::string NetBuffer::text() const {
    std::string out;
    for (const auto& b : blocks_) {
        const char* zero = static_cast<const char*>(std::memchr(b.bytes.get(), 0, b.used));
        out.append(b.bytes.get(), zero ? static_cast<std::size_t>(zero - b.bytes.get()) : b.used);
        if (zero) break;
    }
    return out;
}

bool NetBuffer::save(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool whole = true;
    for (const auto& b : blocks_) whole = whole && std::fwrite(b.bytes.get(), 1, b.used, f) == b.used;
    // Closing comes first in the test so the file is closed even after a failed write, and a
    // failed final flush also counts.
    return std::fclose(f) == 0 && whole;
}

}  // namespace vyr::net
