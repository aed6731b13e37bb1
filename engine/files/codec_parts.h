#pragma once
// What the codec's two halves share: the format's constants, the fixed distance code, the
// adaptive Huffman tree, word loads, and the pipe that carries tokens to another thread.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>

#include <sched.h>

#include "files/codec.h"

namespace vyr::codec_detail {

constexpr unsigned kRing = 4096;  // dictionary size
constexpr unsigned kLook = 15;    // longest match
constexpr unsigned kThreshold = 2;  // matches must be longer than this
constexpr unsigned kNil = kRing;    // "no node" in the match-finder trees
constexpr unsigned kStart = kRing - kLook;  // first coding position
constexpr unsigned kSymbols = 256 - kThreshold + kLook;  // 256 literals + 13 lengths
constexpr unsigned kNodes = kSymbols * 2 - 1;
constexpr unsigned kRoot = kNodes - 1;
constexpr unsigned kMaxFreq = 0x8000;
constexpr std::size_t kChunk = std::size_t{1} << 16;  // I/O buffer size
// Each code bit yields at most 1.5 bytes of output: a 15-byte match costs at least a one-bit
// length code plus a nine-bit distance.
constexpr std::uint64_t kMaxBytesPerCodeByte = 12;

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

// The fixed prefix code of the upper six distance bits: lengths 3..8, assigned canonically
// in increasing value. Codes are kept left-aligned in a byte, which is also how the decoder
// looks them up (by the next eight bits of the stream).
struct PositionCode {
    std::array<std::uint8_t, 64> length{};
    std::array<std::uint8_t, 64> code{};
    std::array<std::uint8_t, 256> upper{};       // decode: next 8 bits -> upper six bits
    std::array<std::uint8_t, 256> upper_len{};  // decode: next 8 bits -> code length
};

constexpr PositionCode make_position_code() {
    PositionCode t;
    constexpr std::array<std::uint8_t, 6> kCountPerLength{1, 3, 8, 12, 24, 16};  // lengths 3..8
    unsigned value = 0;
    unsigned code = 0;
    for (unsigned l = 0; l < kCountPerLength.size(); ++l) {
        const unsigned len = l + 3;
        for (unsigned n = 0; n < kCountPerLength[l]; ++n, ++value) {
            t.length[value] = static_cast<std::uint8_t>(len);
            t.code[value] = static_cast<std::uint8_t>(code);
            const unsigned span = 1u << (8 - len);
            for (unsigned b = 0; b < span; ++b) {
                t.upper[code + b] = static_cast<std::uint8_t>(value);
                t.upper_len[code + b] = static_cast<std::uint8_t>(len);
            }
            code += span;
        }
    }
    return t;
}

constexpr PositionCode kPosition = make_position_code();

// The decoder's table of the adaptive tree's top kTopBits levels, indexed by the next kTopBits bits of
// the stream: the positions passed (for the count update), the child[] value reached and
// how many bits that took; on text, seven symbols in ten need no further step down the
// tree. When the tree changes the children of a position in those levels, only the
// entries below it are filled again, after about three symbols in a hundred on text.
// Six levels rather than more: each further level doubles what changes reach and fill.
constexpr unsigned kTopBits = 6;
struct alignas(16) TopEntry {
    // Leaf first (up[used - 1] is the root's child), then spare positions for update_fixed.
    std::array<std::uint16_t, kTopBits> up;
    std::uint16_t c;
    std::uint16_t used;
};
static_assert(sizeof(TopEntry) == 16);

// The adaptive Huffman tree. Node positions are kept in non-decreasing frequency order (the
// sibling property); the two children of a node sit at child[n] and child[n] + 1, and a value
// of kNodes or more in child[] names a leaf (symbol + kNodes).
//
// kWatch: a decoder keeps a table of the tree's top levels. watched[n] names where position
// n sat in those levels when the table was last filled there (as the heap index
// (1 << (depth + 1)) | bits from the root; 0 when never); an exchange that changes the children of such a position notes it in changed[]
// for the decoder, and a rebuild, or more changes than fit, sets all_changed.
template <bool kWatch>
struct AdaptiveCode {
    static constexpr unsigned kMaxChanged = 16;

    // Frequencies, followed by sentinels so that searches past the root always stop.
    std::array<std::uint16_t, 2048> freq{};
    std::array<std::uint16_t, kNodes + kSymbols> parent{};
    std::array<std::uint16_t, kNodes> child{};
    std::array<std::uint16_t, kWatch ? kNodes : 0> watched{};
    std::array<std::uint16_t, kWatch ? kMaxChanged : 0> changed{};
    unsigned changed_n = 0;
    bool all_changed = true;
    // kWatch: changed_n != 0 || all_changed, in one flag for the per-symbol test.
    bool stale = true;
    // kWatch: the decoder's table, exact while !stale.
    const TopEntry* top = nullptr;

    void reset() {
        all_changed = true;
        stale = true;
        for (unsigned i = 0; i < kSymbols; ++i) {
            freq[i] = 1;
            child[i] = static_cast<std::uint16_t>(i + kNodes);
            parent[i + kNodes] = static_cast<std::uint16_t>(i);
        }
        for (unsigned i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
            freq[j] = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
            child[j] = static_cast<std::uint16_t>(i);
            parent[i] = parent[i + 1] = static_cast<std::uint16_t>(j);
        }
        std::fill(freq.begin() + kNodes, freq.end(), std::uint16_t{0xFFFF});
        parent[kRoot] = 0;
    }

    // Halves every leaf's count (rounding up) and rebuilds the internal nodes.
    void rebuild() {
        all_changed = true;
        stale = true;
        unsigned j = 0;
        for (unsigned i = 0; i < kNodes; ++i) {
            if (child[i] >= kNodes) {
                freq[j] = static_cast<std::uint16_t>((freq[i] + 1u) / 2u);
                child[j] = child[i];
                ++j;
            }
        }
        for (unsigned i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
            const unsigned f = freq[i] + freq[i + 1];
            // Insert after every node of equal or smaller count; the counts so far are in
            // order, so that place can be searched for by halves.
            const auto k = static_cast<unsigned>(
                std::upper_bound(freq.begin(), freq.begin() + n, f) - freq.begin());
            std::memmove(&freq[k + 1], &freq[k], (n - k) * sizeof freq[0]);
            std::memmove(&child[k + 1], &child[k], (n - k) * sizeof child[0]);
            freq[k] = static_cast<std::uint16_t>(f);
            child[k] = static_cast<std::uint16_t>(i);
        }
        for (unsigned i = 0; i < kNodes; ++i) {
            const unsigned k = child[i];
            parent[k] = static_cast<std::uint16_t>(i);
            if (k < kNodes) parent[k + 1] = static_cast<std::uint16_t>(i);
        }
    }

    // Counts one more `symbol`, keeping the sibling property: a node that grew past its right
    // neighbour is exchanged with the last node of its old count, and counting goes on from
    // the exchanged position's parent.
    void update(unsigned symbol) {
        if (freq[kRoot] == kMaxFreq) rebuild();
        climb(parent[symbol + kNodes]);
    }

    // The same, given the symbol's path as coded or decoded: `n` node positions from `first`
    // on, `Step` apart, from the leaf up to the root's child. Until the first exchange the
    // path is known, so the counts can be raised without waiting on parent links.
    template <int Step>
    void update_along(unsigned symbol, const std::uint16_t* first, unsigned n) {
        if (freq[kRoot] == kMaxFreq) {
            update(symbol);  // the rebuild moves every node
            return;
        }
        const std::uint16_t* p = first;
        for (unsigned i = 0; i < n; ++i, p += Step) {
            const unsigned c = *p;
            const unsigned k = ++freq[c];
            if (k > freq[c + 1]) {
                climb(parent[exchange(c, k)]);
                return;
            }
        }
        ++freq[kRoot];
    }

    // freq[] entries past the sentinels that no search reaches (a gallop from a node stops
    // before 3 * kNodes): kSpare - 2 * i pads a short path; their counts may grow and wrap,
    // while their right neighbours stay 0xFFFF, so they never move.
    static constexpr unsigned kSpare = 2048 - 2;

    // update_along<Step> for a path of at most kSteps positions, padded past the root's child
    // with spare positions up to kSteps: a fixed number of steps, so the loop's end is no
    // branch to mispredict.
    template <unsigned kSteps, int Step>
    void update_fixed(unsigned symbol, const std::uint16_t* first) {
        static_assert(kSpare - 2 * kSteps > 3 * kNodes);
        if (freq[kRoot] == kMaxFreq) {
            update(symbol);
            return;
        }
        // Unrolled: left to itself, the compiler keeps the loop, and its end, as a branch.
#pragma GCC unroll 16
        for (unsigned i = 0; i < kSteps; ++i) {
            const unsigned c = first[static_cast<int>(i) * Step];
            const unsigned k = ++freq[c];
            if (k > freq[c + 1]) [[unlikely]] {
                climb(parent[exchange(c, k)]);
                return;
            }
        }
        ++freq[kRoot];
    }

    // For a path deeper than the decoder's table: the n positions below it, from `last` (the
    // leaf) back up, then the kSteps positions of the table's entry, leaf first from `upper`.
    template <unsigned kSteps>
    void update_below(unsigned symbol, const std::uint16_t* last, unsigned n,
                      const std::uint16_t* upper) {
        if (freq[kRoot] == kMaxFreq) {
            update(symbol);
            return;
        }
        for (unsigned i = 0; i < n; ++i) {
            const unsigned c = last[-static_cast<int>(i)];
            const unsigned k = ++freq[c];
            if (k > freq[c + 1]) {
                climb(parent[exchange(c, k)]);
                return;
            }
        }
#pragma GCC unroll 16
        for (unsigned i = 0; i < kSteps; ++i) {
            const unsigned c = upper[i];
            const unsigned k = ++freq[c];
            if (k > freq[c + 1]) [[unlikely]] {
                climb(parent[exchange(c, k)]);
                return;
            }
        }
        ++freq[kRoot];
    }

    void climb(unsigned c) {
        do {
            if constexpr (kWatch) {
                // Reached the table's levels with the table still exact: the rest of the way
                // up is the entry's path, known at once rather than a parent link at a time.
                const unsigned heap = watched[c];
                if (heap != 0 && !stale) {
                    const unsigned depth = static_cast<unsigned>(std::bit_width(heap)) - 2;
                    const TopEntry& e = top[(heap - (2u << depth)) << (kTopBits - depth - 1)];
                    if (e.used > depth && e.up[e.used - 1 - depth] == c) {
                        climb_along(&e.up[e.used - 1 - depth], depth + 1);
                        return;
                    }
                }
            }
            const unsigned k = ++freq[c];
            if (k > freq[c + 1]) c = exchange(c, k);
            c = parent[c];
        } while (c != 0);
    }

    // climb() along a known path of n positions from `first` up to the root's child.
    void climb_along(const std::uint16_t* first, unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            const unsigned c = first[i];
            const unsigned k = ++freq[c];
            if (k > freq[c + 1]) {
                climb(parent[exchange(c, k)]);
                return;
            }
        }
        ++freq[kRoot];
    }

    // Node c has just grown to count k, past its right neighbour: moves it behind the last
    // node whose count is below k and returns its new position.
    unsigned exchange(unsigned c, unsigned k) {
        // Last position with a count below k: gallop, then bisect.
        unsigned l = c + 1;
        unsigned step = 1;
        while (freq[l + step] < k) {
            l += step;
            step <<= 1;
        }
        unsigned hi = l + step;
        while (hi - l > 1) {
            const unsigned mid = (l + hi) / 2;
            if (freq[mid] < k) {
                l = mid;
            } else {
                hi = mid;
            }
        }
        if constexpr (kWatch) {
            if ((watched[c] | watched[l]) != 0) note_change(c, l);
        }
        freq[c] = freq[l];
        freq[l] = static_cast<std::uint16_t>(k);
        const unsigned i = child[c];
        parent[i] = static_cast<std::uint16_t>(l);
        if (i < kNodes) parent[i + 1] = static_cast<std::uint16_t>(l);
        const unsigned j = child[l];
        child[l] = static_cast<std::uint16_t>(i);
        parent[j] = static_cast<std::uint16_t>(c);
        if (j < kNodes) parent[j + 1] = static_cast<std::uint16_t>(c);
        child[c] = static_cast<std::uint16_t>(j);
        return l;
    }

    void note_change(unsigned c, unsigned l) {
        stale = true;
        for (const unsigned n : {c, l}) {
            if (watched[n] == 0) continue;
            if (changed_n == kMaxChanged) {
                all_changed = true;
                return;
            }
            changed[changed_n++] = watched[n];
        }
    }
};

// Room for a path from a leaf to the root. Real paths are under 24 nodes (the root's count
// never passes 0x8000), but any tree of kSymbols leaves fits.
constexpr unsigned kMaxPath = kSymbols;

inline std::uint64_t load_u64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint64_t load_be64(const std::uint8_t* p) {
    const std::uint64_t v = load_u64(p);
    if constexpr (std::endian::native == std::endian::little) {
        return __builtin_bswap64(v);
    } else {
        return v;
    }
}

// A coded step of the parse: the symbol (a byte, or 253 + match length) in the low half and,
// for a match, its distance code in the high half.
using Token = std::uint32_t;

// Whether work on `length` bytes should be split over threads: enough bytes to pay for
// starting one, and more than one core to run on (under an affinity mask of one core, the
// threads would only take turns).
inline bool worth_threads(std::uint64_t length) {
    constexpr std::uint64_t kThreadedFrom = std::uint64_t{1} << 18;
    if (length < kThreadedFrom) return false;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return true;
    return CPU_COUNT(&cpus) > 1;
}

// Carries tokens from the stage that makes them to the one that takes them (the `code()`
// of Consumer) in blocks. For inputs large enough to pay for a thread, the taking stage runs
// on one of its own, so that both overlap; the order of the tokens stays the same.
template <class Consumer>
class TokenPipe {
public:
    TokenPipe(Consumer& coder, bool threaded) : coder_(coder) {
        if (!threaded) return;
        try {
            worker_ = std::thread([this] { work(); });
        } catch (const std::system_error&) {
            // No thread to be had: code in the caller's thread.
        }
    }
    ~TokenPipe() { stop(); }
    TokenPipe(const TokenPipe&) = delete;
    TokenPipe& operator=(const TokenPipe&) = delete;

    void push(Token t) {
        Block& b = blocks_[head_];
        b.tokens[b.n++] = t;
        if (b.n == kBlockTokens) hand_over();
    }

    // For a producer that fills blocks in place, keeping its position in a register: the
    // (empty) block to fill, and handing it over with its first n tokens filled.
    std::span<Token> block() { return blocks_[head_].tokens; }
    void pass(std::size_t n) {
        blocks_[head_].n = n;
        hand_over();
    }

    // Whether the coding thread has failed: what follows is only drained, so the producer
    // may as well stop (finish() then raises the failure).
    bool consumer_failed() const { return consumer_failed_.load(std::memory_order_relaxed); }

    // Wakes a waiting coding thread only once `blocks` blocks are full (at most all of them)
    // rather than at every block: for a coding stage much faster than the producer, fewer
    // wake-ups to pay for. Set before the first block is handed over.
    void wake_every(unsigned blocks) { wake_at_ = std::clamp(blocks, 1u, kBlocks); }

    // Codes what is left; returns once every token is coded. A failure of the coding thread
    // is raised here, in the caller's.
    void finish() {
        if (blocks_[head_].n > 0) hand_over();
        stop();
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    static constexpr std::size_t kBlockTokens = std::size_t{1} << 13;
    static constexpr unsigned kBlocks = 4;
    struct Block {
        std::array<Token, kBlockTokens> tokens;
        std::size_t n = 0;
    };

    void hand_over() {
        if (!worker_.joinable()) {
            coder_.code(std::span(blocks_[head_].tokens.data(), blocks_[head_].n));
            blocks_[head_].n = 0;
            return;
        }
        std::unique_lock lock(mutex_);
        ++full_;
        if (full_ >= wake_at_) changed_.notify_all();
        changed_.wait(lock, [this] { return full_ < kBlocks; });
        head_ = (tail_ + full_) % kBlocks;
        blocks_[head_].n = 0;
    }

    // The coding thread: blocks in the order they were filled, until the pipe is closed.
    void work() {
        for (;;) {
            unsigned at;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return full_ > 0 || closing_; });
                if (full_ == 0) return;
                at = tail_;
            }
            Block& b = blocks_[at];
            if (!failure_) {
                try {
                    coder_.code(std::span(b.tokens.data(), b.n));
                } catch (...) {
                    failure_ = std::current_exception();  // the rest is only drained
                    consumer_failed_.store(true, std::memory_order_relaxed);
                }
            }
            std::lock_guard lock(mutex_);
            tail_ = (tail_ + 1) % kBlocks;
            --full_;
            changed_.notify_all();
        }
    }

    void stop() {
        if (!worker_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }

    Consumer& coder_;
    std::array<Block, kBlocks> blocks_;
    unsigned head_ = 0;  // the block being filled
    // Shared with the coding thread: blocks tail_ .. tail_ + full_ - 1 wait to be coded.
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned tail_ = 0;
    unsigned full_ = 0;
    bool closing_ = false;
    unsigned wake_at_ = 1;
    std::exception_ptr failure_;
    std::atomic<bool> consumer_failed_{false};
    std::thread worker_;
};

}  // namespace vyr::codec_detail
