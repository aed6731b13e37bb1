#include "files/codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <istream>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <system_error>
#include <thread>

namespace vyr {

namespace {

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
    std::array<std::uint16_t, kTopBits> path;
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
    // kWatch: the decoder's table, exact while changed_n == 0 and !all_changed.
    const TopEntry* top = nullptr;

    void reset() {
        all_changed = true;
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

    // update_along<-1> for a path of at most kSteps positions, padded below its first (the
    // root's child) with spare positions up to kSteps: a fixed number of steps, so the loop's
    // end is no branch to mispredict.
    template <unsigned kSteps>
    void update_fixed(unsigned symbol, const std::uint16_t* first) {
        static_assert(kSpare - 2 * kSteps > 3 * kNodes);
        if (freq[kRoot] == kMaxFreq) {
            update(symbol);
            return;
        }
        // Unrolled: left to itself, the compiler keeps the loop, and its end, as a branch.
#pragma GCC unroll 16
        for (unsigned i = 0; i < kSteps; ++i) {
            const unsigned c = first[-static_cast<int>(i)];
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
                if (heap != 0 && changed_n == 0 && !all_changed) {
                    const unsigned depth = static_cast<unsigned>(std::bit_width(heap)) - 2;
                    const TopEntry& e = top[(heap - (2u << depth)) << (kTopBits - depth - 1)];
                    if (e.used > depth && e.path[depth] == c) {
                        climb_along(&e.path[depth], depth + 1);
                        return;
                    }
                }
            }
            const unsigned k = ++freq[c];
            if (k > freq[c + 1]) c = exchange(c, k);
            c = parent[c];
        } while (c != 0);
    }

    // climb() along a known path of n positions from `first` down to the root's child.
    void climb_along(const std::uint16_t* first, unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            const unsigned c = first[-static_cast<int>(i)];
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

// Replaces a, b and c by their alternatives when `take` holds, without a branch: for a
// condition no predictor can guess, a mispredicted branch costs more than the three moves.
// (Compilers turn the plain conditional into a branch.)
[[gnu::always_inline]] inline void pick_if(bool take, unsigned& a, unsigned a2, std::uint64_t& b,
                                           std::uint64_t b2, std::uint32_t& c, std::uint32_t c2) {
#if defined(__x86_64__) && defined(__GNUC__)
    asm("test %[take], %[take]\n\t"
        "cmovne %[a2], %[a]\n\t"
        "cmovne %[b2], %[b]\n\t"
        "cmovne %[c2], %[c]"
        : [a] "+r"(a), [b] "+r"(b), [c] "+r"(c)
        : [take] "r"(static_cast<unsigned>(take)), [a2] "r"(a2), [b2] "r"(b2), [c2] "r"(c2)
        : "cc");
#else
    const std::uint32_t m32 = 0u - static_cast<std::uint32_t>(take);
    const std::uint64_t m64 = std::uint64_t{0} - static_cast<std::uint64_t>(take);
    a ^= (a ^ a2) & m32;
    b ^= (b ^ b2) & m64;
    c ^= (c ^ c2) & m32;
#endif
}

// Buffered byte output with a bit packer (most significant bit first).
class BitWriter {
public:
    explicit BitWriter(ByteSink& sink) : sink_(sink) {}

    void put_byte(std::uint8_t b) {
        if (pos_ == buffer_.size()) flush_buffer();
        buffer_[pos_++] = b;
    }

    // Appends the low `len` bits of `code` (len <= 32).
    void put_bits(std::uint32_t code, unsigned len) {
        acc_ = (acc_ << len) | code;
        count_ += len;
        if (count_ >= 32) {
            count_ -= 32;
            const auto word = static_cast<std::uint32_t>(acc_ >> count_);
            if (buffer_.size() - pos_ < 4) flush_buffer();
            buffer_[pos_] = static_cast<std::uint8_t>(word >> 24);
            buffer_[pos_ + 1] = static_cast<std::uint8_t>(word >> 16);
            buffer_[pos_ + 2] = static_cast<std::uint8_t>(word >> 8);
            buffer_[pos_ + 3] = static_cast<std::uint8_t>(word);
            pos_ += 4;
        }
    }

    // Pads the last byte with zero bits and hands everything to the sink.
    bool finish() {
        while (count_ >= 8) {
            count_ -= 8;
            put_byte(static_cast<std::uint8_t>(acc_ >> count_));
        }
        if (count_ > 0) {
            put_byte(static_cast<std::uint8_t>(acc_ << (8 - count_)));
            count_ = 0;
        }
        flush_buffer();
        return ok_;
    }

    bool ok() const { return ok_; }

private:
    void flush_buffer() {
        if (pos_ > 0 && ok_) ok_ = sink_.write(std::span(buffer_.data(), pos_));
        pos_ = 0;
    }

    ByteSink& sink_;
    std::array<std::uint8_t, kChunk> buffer_{};
    std::size_t pos_ = 0;
    std::uint64_t acc_ = 0;
    unsigned count_ = 0;
    bool ok_ = true;
};

void put_header(BitWriter& out, std::uint32_t length) {
    out.put_byte(kCodecMark);
    out.put_byte(static_cast<std::uint8_t>(length >> 24));
    out.put_byte(static_cast<std::uint8_t>(length >> 16));
    out.put_byte(static_cast<std::uint8_t>(length >> 8));
    out.put_byte(static_cast<std::uint8_t>(length));
}

// A coded step of the parse: the symbol (a byte, or 253 + match length) in the low half and,
// for a match, its distance code in the high half.
using Token = std::uint32_t;

// The entropy-coding half of compression: symbols through the adaptive code into the bits.
class TokenCoder {
public:
    explicit TokenCoder(ByteSink& sink) : out_(sink) { code_.reset(); }

    void header(std::uint32_t length) { put_header(out_, length); }
    void code(std::span<const Token> tokens) {
        for (const Token t : tokens) {
            const unsigned symbol = t & 0xFFFFu;
            encode_symbol(symbol);
            if (symbol > 255) encode_position(t >> 16);
        }
    }
    bool finish() { return out_.finish(); }

private:
    void encode_symbol(unsigned symbol);
    void encode_position(unsigned d) {
        const unsigned upper = d >> 6;
        const unsigned len = kPosition.length[upper];
        const unsigned code = kPosition.code[upper] >> (8 - len);
        out_.put_bits((code << 6) | (d & 0x3F), len + 6);
    }

    BitWriter out_;
    AdaptiveCode<false> code_;
};

void TokenCoder::encode_symbol(unsigned symbol) {
    // The code is the path from the root; collected from the leaf up, so the root's bit
    // ends up most significant.
    std::array<std::uint16_t, kMaxPath> path;
    std::uint32_t bits = 0;
    unsigned len = 0;
    unsigned k = code_.parent[symbol + kNodes];
    do {
        path[len] = static_cast<std::uint16_t>(k);
        bits |= (k & 1u) << len;
        ++len;
        k = code_.parent[k];
    } while (k != kRoot);
    out_.put_bits(bits, len);
    code_.update_along<1>(symbol, path.data(), len);
}

// Carries the parser's tokens to the coder in blocks. For inputs large enough to pay for a
// thread, the coder runs on one of its own, so that finding matches and coding them overlap;
// the order of the tokens, and so the output, stays the same.
class TokenPipe {
public:
    static constexpr std::uint64_t kThreadedFrom = std::uint64_t{1} << 18;

    TokenPipe(TokenCoder& coder, bool threaded) : coder_(coder) {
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
        changed_.notify_all();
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

    TokenCoder& coder_;
    std::array<Block, kBlocks> blocks_;
    unsigned head_ = 0;  // the block being filled
    // Shared with the coding thread: blocks tail_ .. tail_ + full_ - 1 wait to be coded.
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned tail_ = 0;
    unsigned full_ = 0;
    bool closing_ = false;
    std::exception_ptr failure_;
    std::thread worker_;
};

class Encoder {
public:
    Encoder(ByteSource& source, std::uint64_t length, ByteSink& sink)
        : source_(source), left_(length), coder_(sink), pipe_(coder_, length >= TokenPipe::kThreadedFrom) {}

    CodecStatus run();

private:
    // Next source byte, or -1 once `length` bytes were taken or the source ended.
    int next_byte() {
        if (in_pos_ == in_end_ && !fill_input()) return -1;
        return in_[in_pos_++];
    }
    bool fill_input();

    struct Descent;
    // Strings are compared as two big-endian words, bytes 1..8 and 7..14; this clears bytes 7
    // and 8 from the second, which the first word already covers.
    static constexpr std::uint64_t kTailMask = ~(std::uint64_t{0xFFFF} << 48);
    bool begin(Descent& w, unsigned r);
    template <bool kBest>
    bool step(Descent& w);
    void link(const Descent& w);
    void replace(unsigned r, unsigned p);
    void keep_match(const Descent& w);
    // kBest: the walk's match is wanted (only the last position a token covers needs one).
    template <bool kBest>
    void insert(unsigned r);
    template <bool kBest>
    void insert_two(unsigned r, unsigned r2);
    template <bool kBest>
    unsigned advance_two(unsigned& s, unsigned& r);
    void remove(unsigned p) {
        if (dad_[p] != kNil) remove_linked(p);
    }
    void remove_linked(unsigned p);
    // Both child links of a node as one word: left in the low half, right in the high half.
    std::uint32_t kid_word(unsigned p) const {
        return static_cast<std::uint32_t>(kid_[p][0]) |
               (static_cast<std::uint32_t>(kid_[p][1]) << 16);
    }
    void store(unsigned s, int c) {
        text_[s] = static_cast<std::uint8_t>(c);
        if (s < kLook - 1) text_[s + kRing] = static_cast<std::uint8_t>(c);
    }

    ByteSource& source_;
    std::uint64_t left_;
    bool source_short_ = false;
    std::array<std::uint8_t, kChunk> in_{};
    std::size_t in_pos_ = 0;
    std::size_t in_end_ = 0;
    TokenCoder coder_;
    TokenPipe pipe_;

    // Ring buffer; the first kLook - 1 bytes are repeated after its end so that string
    // comparisons can run past the last position. Padding after that lets the match finder
    // read a word at kNil harmlessly.
    std::array<std::uint8_t, kRing + kLook - 1 + 16> text_{};
    // Match finder: one binary tree per first byte, rooted at kRing + 1 + byte.
    // kid[n][0] is the left child, kid[n][1] the right child.
    std::array<std::array<std::uint16_t, 2>, kRing + 257> kid_{};
    std::array<std::uint16_t, kRing + 257> dad_{};
    unsigned match_len_ = 0;
    unsigned match_pos_ = 0;
};

bool Encoder::fill_input() {
    if (left_ == 0) return false;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, kChunk));
    const std::size_t got = source_.read(std::span(in_.data(), want));
    if (got == 0) {
        source_short_ = true;
        left_ = 0;
        return false;
    }
    left_ -= got;
    in_pos_ = 0;
    in_end_ = got;
    return true;
}

// Inserting a string is a descent of its tree, a chain of dependent loads. A Descent holds
// one such walk so that two walks in different trees can run side by side.
struct Encoder::Descent {
    unsigned r;
    unsigned parent;  // bucket root, later the node the walk stopped at
    unsigned p;       // current node
    unsigned dir;
    unsigned best;  // (agreement << 12) | (4095 - distance) of the best candidate
    std::uint64_t key_lo, key_hi;
    std::uint64_t p_lo;
    std::uint32_t p_kids;
};

// Starts the walk for position r; false when its tree is empty (then it is linked already).
[[gnu::always_inline]] inline bool Encoder::begin(Descent& w, unsigned r) {
    const std::uint8_t* key = &text_[r];
    kid_[r][0] = kid_[r][1] = static_cast<std::uint16_t>(kNil);
    w.r = r;
    w.key_lo = load_be64(key + 1);
    w.key_hi = load_be64(key + 7) & kTailMask;
    w.best = 0;
    w.dir = 1;
    w.parent = kRing + 1 + key[0];
    w.p = kid_[w.parent][1];
    if (w.p == kNil) {
        link(w);
        return false;
    }
    w.p_lo = load_be64(&text_[w.p + 1]);
    w.p_kids = kid_word(w.p);
    return true;
}

// One level of the walk; false once it has ended. The words and links of both children are
// fetched before the comparison decides which child comes next, and the choice is a
// conditional move: the direction is a coin toss to a predictor.
//
// The best candidate is the largest (agreement << 12) | (4095 - distance); candidates of
// kThreshold bytes or fewer are not left out here, since keep_match() reads such a best as
// "no match" all the same. 4095 - distance is (p - r) mod 4096.
template <bool kBest>
[[gnu::always_inline]] inline bool Encoder::step(Descent& w) {
    const unsigned p = w.p;
    const unsigned left = w.p_kids & 0xFFFF;
    const unsigned right = w.p_kids >> 16;
    const std::uint64_t left_lo = load_be64(&text_[left + 1]);
    const std::uint64_t right_lo = load_be64(&text_[right + 1]);
    const std::uint32_t left_kids = kid_word(left);
    const std::uint32_t right_kids = kid_word(right);

    bool up;
    if (w.key_lo != w.p_lo) [[likely]] {
        up = w.key_lo > w.p_lo;
        if constexpr (kBest) {
            const unsigned agree = 1 + static_cast<unsigned>(std::countl_zero(w.key_lo ^ w.p_lo)) / 8;
            w.best = std::max(w.best, (agree << 12) | ((p - w.r) & (kRing - 1)));
        }
    } else {
        const std::uint64_t p_hi = load_be64(&text_[p + 7]) & kTailMask;
        const unsigned agree = 7 + static_cast<unsigned>(std::countl_zero(w.key_hi ^ p_hi)) / 8;
        if (agree >= kLook) {
            replace(w.r, p);
            w.best = (kLook << 12) | ((p - w.r) & (kRing - 1));
            return false;
        }
        up = w.key_hi >= p_hi;
        if constexpr (kBest) w.best = std::max(w.best, (agree << 12) | ((p - w.r) & (kRing - 1)));
    }
    unsigned next = left;
    std::uint64_t next_lo = left_lo;
    std::uint32_t next_kids = left_kids;
    pick_if(up, next, right, next_lo, right_lo, next_kids, right_kids);
    w.dir = up;
    if (next == kNil) {
        w.parent = p;
        link(w);
        return false;
    }
    w.p = next;
    w.p_lo = next_lo;
    w.p_kids = next_kids;
    return true;
}

void Encoder::link(const Descent& w) {
    kid_[w.parent][w.dir] = static_cast<std::uint16_t>(w.r);
    dad_[w.r] = static_cast<std::uint16_t>(w.parent);
}

// `r` agrees with `p` in every byte: it takes p's place in the tree.
void Encoder::replace(unsigned r, unsigned p) {
    dad_[r] = dad_[p];
    kid_[r] = kid_[p];
    dad_[kid_[p][0]] = static_cast<std::uint16_t>(r);
    dad_[kid_[p][1]] = static_cast<std::uint16_t>(r);
    auto& up = kid_[dad_[p]];
    up[up[1] == p ? 1 : 0] = static_cast<std::uint16_t>(r);
    dad_[p] = static_cast<std::uint16_t>(kNil);
}

void Encoder::keep_match(const Descent& w) {
    match_len_ = w.best >> 12;
    if (w.best != 0) match_pos_ = kRing - 1 - (w.best & (kRing - 1));
}

// Inserts the string at `r` into its tree and (kBest) leaves the best match in
// match_len_/match_pos_: the longest agreement of more than kThreshold bytes, the smaller
// distance on a tie. A node that agrees in all kLook bytes is replaced by `r`.
template <bool kBest>
void Encoder::insert(unsigned r) {
    Descent w;
    if (begin(w, r)) {
        while (step<kBest>(w)) {
        }
    }
    if constexpr (kBest) keep_match(w);
}

// Inserts r and then r2, whose trees differ, walking both at once; the match left behind is
// r2's.
template <bool kBest>
[[gnu::always_inline]] inline void Encoder::insert_two(unsigned r, unsigned r2) {
    Descent a;
    Descent b;
    bool more_a = begin(a, r);
    bool more_b = begin(b, r2);
    while (more_a && more_b) {
        more_a = step<false>(a);
        more_b = step<kBest>(b);
    }
    while (more_a) more_a = step<false>(a);
    while (more_b) more_b = step<kBest>(b);
    if constexpr (kBest) keep_match(b);
}

// Moves the coding position r and the oldest position s on by two, replacing the two oldest
// strings with two new ones. Inside a match only the last position's match is wanted, so two
// positions whose trees differ can be inserted together. That reorders the second removal
// before the first insertion, which is harmless unless both touch the same tree.
// Returns how far it moved: less than two when the source ended.
template <bool kBest>
[[gnu::always_inline]] inline unsigned Encoder::advance_two(unsigned& s, unsigned& r) {
    const int c = next_byte();
    if (c < 0) return 0;
    const int c2 = next_byte();
    remove(s);
    store(s, c);
    const unsigned s2 = (s + 1) & (kRing - 1);
    const unsigned r1 = (r + 1) & (kRing - 1);
    const unsigned r2 = (r + 2) & (kRing - 1);
    if (c2 < 0) {
        insert<true>(r1);
        s = s2;
        r = r1;
        return 1;
    }
    if (text_[r1] != text_[r2] && (dad_[s2] == kNil || text_[s2] != text_[r1])) {
        remove(s2);
        store(s2, c2);
        insert_two<kBest>(r1, r2);
    } else {
        insert<false>(r1);
        remove(s2);
        store(s2, c2);
        insert<kBest>(r2);
    }
    s = (s2 + 1) & (kRing - 1);
    r = r2;
    return 2;
}

void Encoder::remove_linked(unsigned p) {
    unsigned q;
    if (kid_[p][1] == kNil) {
        q = kid_[p][0];
    } else if (kid_[p][0] == kNil) {
        q = kid_[p][1];
    } else {
        q = kid_[p][0];
        if (kid_[q][1] != kNil) {
            do {
                q = kid_[q][1];
            } while (kid_[q][1] != kNil);
            kid_[dad_[q]][1] = kid_[q][0];
            dad_[kid_[q][0]] = dad_[q];
            kid_[q][0] = kid_[p][0];
            dad_[kid_[p][0]] = static_cast<std::uint16_t>(q);
        }
        kid_[q][1] = kid_[p][1];
        dad_[kid_[p][1]] = static_cast<std::uint16_t>(q);
    }
    dad_[q] = dad_[p];
    auto& up = kid_[dad_[p]];
    up[up[1] == p ? 1 : 0] = static_cast<std::uint16_t>(q);
    dad_[p] = static_cast<std::uint16_t>(kNil);
}

CodecStatus Encoder::run() {
    coder_.header(static_cast<std::uint32_t>(left_));
    for (auto& k : kid_) k = {static_cast<std::uint16_t>(kNil), static_cast<std::uint16_t>(kNil)};
    std::fill(dad_.begin(), dad_.end(), static_cast<std::uint16_t>(kNil));
    // Only the dictionary part starts as spaces; the lookahead and the repeated tail start
    // as zeros, which decides the match finder's choices near the start.
    std::fill(text_.begin(), text_.end(), std::uint8_t{0});
    std::fill(text_.begin(), text_.begin() + kStart, std::uint8_t{' '});

    unsigned len = 0;
    int c;
    while (len < kLook && (c = next_byte()) >= 0) {
        text_[kStart + len] = static_cast<std::uint8_t>(c);
        ++len;
    }
    for (unsigned i = 1; i <= kLook; ++i) insert<false>(kStart - i);
    insert<true>(kStart);

    unsigned s = 0;
    unsigned r = kStart;
    do {
        if (match_len_ > len) match_len_ = len;
        if (match_len_ <= kThreshold) {
            match_len_ = 1;
            pipe_.push(text_[r]);
        } else {
            pipe_.push((255 - kThreshold + match_len_) | match_pos_ << 16);
        }
        const unsigned last = match_len_;
        unsigned i = 0;
        while (i + 1 < last) {
            const unsigned moved =
                i + 2 == last ? advance_two<true>(s, r) : advance_two<false>(s, r);
            i += moved;
            if (moved < 2) break;  // the loops below see the end of the source too
        }
        for (; i < last && (c = next_byte()) >= 0; ++i) {
            remove(s);
            store(s, c);
            s = (s + 1) & (kRing - 1);
            r = (r + 1) & (kRing - 1);
            insert<true>(r);
        }
        for (; i < last; ++i) {
            remove(s);
            s = (s + 1) & (kRing - 1);
            r = (r + 1) & (kRing - 1);
            if (--len != 0) insert<true>(r);
        }
    } while (len > 0);

    pipe_.finish();
    const bool written = coder_.finish();
    if (source_.failed()) return CodecStatus::ReadError;
    if (source_short_) return CodecStatus::SourceShort;
    return written ? CodecStatus::Ok : CodecStatus::WriteError;
}

// Reads the five header bytes. False when the source holds fewer.
bool read_header(ByteSource& source, std::array<std::uint8_t, kCodecHeaderSize>& header) {
    std::size_t have = 0;
    while (have < header.size()) {
        const std::size_t got = source.read(std::span(header.data() + have, header.size() - have));
        if (got == 0) return false;
        have += got;
    }
    return true;
}

class Decoder {
public:
    Decoder(ByteSource& source, ByteSink& sink) : source_(source), sink_(sink) {}

    CodecStatus run(std::uint32_t length);

private:
    // Bit input state, kept in locals of run() while it decodes.
    struct Bits {
        std::uint64_t word = 0;  // most significant bit first
        unsigned count = 0;
        std::size_t pos = 0;
        std::size_t end = 0;
    };
    bool refill_slowly(Bits& in);
    bool flush_output(const std::uint8_t* end);

    using TopPath = std::array<std::uint16_t, kTopBits>;
    void refresh_top();
    void fill_top(unsigned heap);
    void fill_below(unsigned node, unsigned depth, unsigned bits, TopPath& path);

    ByteSource& source_;
    ByteSink& sink_;
    std::uint64_t length_ = 0;
    CodecStatus failure_ = CodecStatus::Ok;

    std::array<std::uint8_t, kChunk + 8> in_{};
    std::uint64_t code_bytes_ = 0;     // bytes of code stream taken from the source
    std::uint64_t phantom_bytes_ = 0;  // zero bytes made up after the source ended
    bool source_ended_ = false;

    AdaptiveCode<true> code_;
    std::array<TopEntry, std::size_t{1} << kTopBits> top_{};
    // Output window: the last kRing bytes written (the dictionary), then the bytes not yet
    // handed to the sink; a match may run up to kLook + 1 bytes past the chunk's end.
    std::array<std::uint8_t, kRing + kChunk + kLook + 1> window_{};
};

// Tops the bit buffer up to at least 57 bits, a byte at a time, reading the source when the
// input buffer is empty and making up zero bytes after its end.
bool Decoder::refill_slowly(Bits& in) {
    while (in.count <= 56) {
        std::uint64_t byte = 0;
        if (in.pos == in.end && !source_ended_) {
            in.pos = 0;
            in.end = source_.read(std::span(in_.data(), kChunk));
            if (in.end == 0) {
                source_ended_ = true;
                if (source_.failed()) {
                    failure_ = CodecStatus::ReadError;
                    return false;
                }
                // Now the stream's size is known: refuse a length it cannot produce.
                if (length_ > kMaxBytesPerCodeByte * code_bytes_) {
                    failure_ = CodecStatus::LengthTooLarge;
                    return false;
                }
            }
            code_bytes_ += in.end;
        }
        if (in.pos < in.end) {
            byte = in_[in.pos++];
        } else {
            ++phantom_bytes_;
        }
        in.word |= byte << (56 - in.count);
        in.count += 8;
    }
    return true;
}

// Brings the table up to date with the tree: each changed part is filled again from the tree
// as it is now (parts inside other changed parts twice, the same both times). Marks are left
// on positions that have left the top levels since; a change to one of those only fills a
// part again that did not need it, which costs less than finding and clearing them.
void Decoder::refresh_top() {
    if (code_.all_changed) {
        std::fill(code_.watched.begin(), code_.watched.end(), std::uint16_t{0});
        fill_top(2);
        fill_top(3);
    } else {
        for (unsigned i = 0; i < code_.changed_n; ++i) fill_top(code_.changed[i]);
    }
    code_.changed_n = 0;
    code_.all_changed = false;
}

// The part below heap index `heap`: depth d = bit_width - 2, the low d + 1 bits are the way
// from the root, and its entries start at (bits << (kTopBits - d - 1)).
void Decoder::fill_top(unsigned heap) {
    const unsigned depth = static_cast<unsigned>(std::bit_width(heap)) - 2;
    const unsigned bits = heap - (2u << depth);
    TopPath path{};
    unsigned c = code_.child[kRoot];
    for (unsigned k = 0; k < depth; ++k) {
        const unsigned node = c + ((bits >> (depth - k)) & 1u);
        path[k] = static_cast<std::uint16_t>(node);
        c = code_.child[node];
        // A leaf above: this part is gone, and the change above it is filled in on its own.
        if (c >= kNodes) return;
    }
    fill_below(c + (bits & 1u), depth, bits, path);
}

void Decoder::fill_below(unsigned node, unsigned depth, unsigned bits, TopPath& path) {
    path[depth] = static_cast<std::uint16_t>(node);
    code_.watched[node] = static_cast<std::uint16_t>((2u << depth) | bits);
    const unsigned next = code_.child[node];
    if (next >= kNodes || depth + 1 == kTopBits) {
        const unsigned shift = kTopBits - depth - 1;
        for (unsigned i = bits << shift; i < (bits + 1) << shift; ++i) {
            top_[i].path = path;
            top_[i].c = static_cast<std::uint16_t>(next);
            top_[i].used = static_cast<std::uint16_t>(depth + 1);
        }
        return;
    }
    fill_below(next, depth + 1, bits << 1, path);
    fill_below(next + 1, depth + 1, (bits << 1) | 1u, path);
}

bool Decoder::flush_output(const std::uint8_t* end) {
    const std::uint8_t* begin = window_.data() + kRing;
    if (end > begin && !sink_.write(std::span(begin, end))) {
        failure_ = CodecStatus::WriteError;
        return false;
    }
    return true;
}

CodecStatus Decoder::run(std::uint32_t length) {
    length_ = length;
    code_.reset();
    code_.top = top_.data();
    // The dictionary before the first byte: ring positions from kStart on (not written yet)
    // hold zeros, the others spaces.
    std::fill(window_.begin(), window_.begin() + kLook, std::uint8_t{0});
    std::fill(window_.begin() + kLook, window_.begin() + kRing, std::uint8_t{' '});

    std::uint8_t* const chunk_start = window_.data() + kRing;
    std::uint8_t* const chunk_end = chunk_start + kChunk;
    std::uint8_t* out = chunk_start;
    std::uint64_t left = length;
    const std::uint16_t* const child = code_.child.data();
    const std::uint8_t* const input = in_.data();
    Bits in;
    // The path decoded, root's child first, after spare positions for update_fixed.
    std::array<std::uint16_t, kTopBits + kMaxPath> path_space;
    for (unsigned i = 0; i < kTopBits; ++i) {
        path_space[kTopBits - 1 - i] = static_cast<std::uint16_t>(AdaptiveCode<true>::kSpare - 2 * i);
    }
    std::uint16_t* const path = path_space.data() + kTopBits;

    while (left > 0) {
        if (out >= chunk_end) {
            if (!flush_output(out)) return failure_;
            std::memmove(window_.data(), out - kRing, kRing);
            out = chunk_start;
        }
        if (in.count <= 56) {
            if (in.end - in.pos >= 8) {
                in.word |= load_be64(input + in.pos) >> in.count;
                in.pos += (63 - in.count) >> 3;
                in.count |= 56;
            } else if (!refill_slowly(in)) {
                return failure_;
            }
        }
        // At least 57 bits are buffered: enough for the longest symbol code (a Huffman tree
        // whose root count stays at most 0x8000 is under 24 levels deep) and a distance.
        if (code_.changed_n != 0 || code_.all_changed) refresh_top();
        std::uint64_t word = in.word;
        const TopEntry& entry = top_[word >> (64 - kTopBits)];
        std::memcpy(path, entry.path.data(), sizeof entry.path);
        unsigned c = entry.c;
        unsigned used = entry.used;
        word <<= used;
        while (c < kNodes) {
            const unsigned node = c + static_cast<unsigned>(word >> 63);
            path[used++] = static_cast<std::uint16_t>(node);
            c = child[node];
            word <<= 1;
        }
        const unsigned depth = used;
        const unsigned symbol = c - kNodes;
        if (symbol < 256) {
            *out++ = static_cast<std::uint8_t>(symbol);
            --left;
        } else {
            const auto top = static_cast<unsigned>(word >> 56);
            const unsigned len = kPosition.upper_len[top];
            const unsigned d = (unsigned{kPosition.upper[top]} << 6) |
                               (static_cast<unsigned>(word >> (58 - len)) & 0x3Fu);
            word <<= len + 6;
            used += len + 6;
            const auto n =
                static_cast<unsigned>(std::min<std::uint64_t>(symbol - 255 + kThreshold, left));
            const std::uint8_t* from = out - d - 1;
            if (d >= kLook) {
                // Far enough back not to overlap: copy a fixed block, possibly past n (those
                // bytes are rewritten later).
                std::memcpy(out, from, kLook + 1);
            } else {
                for (unsigned k = 0; k < n; ++k) out[k] = from[k];
            }
            out += n;
            left -= n;
        }
        in.word = word;
        in.count -= used;
        if (depth <= kTopBits) [[likely]] {
            code_.update_fixed<kTopBits>(symbol, &path[depth - 1]);
        } else {
            code_.update_along<-1>(symbol, &path[depth - 1], depth);
        }
    }
    if (!flush_output(out)) return failure_;
    // Bits taken past the real end of the stream were made-up zeros.
    if (phantom_bytes_ * 8 > in.count) return CodecStatus::Truncated;
    return CodecStatus::Ok;
}

CodecStatus expand_after_header(ByteSource& source, ByteSink& sink) {
    std::array<std::uint8_t, kCodecHeaderSize> header{};
    if (!read_header(source, header)) {
        return source.failed() ? CodecStatus::ReadError : CodecStatus::BadHeader;
    }
    const std::uint32_t length = (std::uint32_t{header[1]} << 24) |
                                 (std::uint32_t{header[2]} << 16) |
                                 (std::uint32_t{header[3]} << 8) | header[4];
    if (header[0] != kCodecMark || length == 0) return CodecStatus::BadHeader;
    auto decoder = std::make_unique<Decoder>(source, sink);
    return decoder->run(length);
}

}  // namespace

std::size_t MemorySource::read(std::span<std::uint8_t> buffer) {
    const std::size_t n = std::min(buffer.size(), bytes_.size());
    if (n > 0) std::memcpy(buffer.data(), bytes_.data(), n);
    bytes_ = bytes_.subspan(n);
    return n;
}

bool VectorSink::write(std::span<const std::uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return true;
}

std::size_t IstreamSource::read(std::span<std::uint8_t> buffer) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left_));
    if (want == 0 || failed_) return 0;
    in_.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(want));
    const auto got = static_cast<std::size_t>(in_.gcount());
    if (got < want && in_.bad()) failed_ = true;
    left_ -= got;
    return got;
}

bool OstreamSink::write(std::span<const std::uint8_t> bytes) {
    out_.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out_);
}

const char* codec_status_text(CodecStatus status) {
    switch (status) {
    case CodecStatus::Ok: return "ok";
    case CodecStatus::EmptyInput: return "nothing to compress";
    case CodecStatus::TooLarge: return "the file is too large for the compressed format";
    case CodecStatus::SourceShort: return "the source ended early";
    case CodecStatus::BadHeader: return "not a compressed file";
    case CodecStatus::LengthTooLarge: return "the stored length does not fit the compressed data";
    case CodecStatus::Truncated: return "the compressed data is cut short";
    case CodecStatus::ReadError: return "read error";
    case CodecStatus::WriteError: return "write error";
    }
    return "unknown";
}

CodecStatus compress_stream(ByteSource& source, std::uint64_t length, ByteSink& sink) {
    if (length > kCodecMaxLength) return CodecStatus::TooLarge;
    if (length == 0) {
        BitWriter out(sink);
        put_header(out, 0);
        return out.finish() ? CodecStatus::EmptyInput : CodecStatus::WriteError;
    }
    auto encoder = std::make_unique<Encoder>(source, length, sink);
    return encoder->run();
}

CodecStatus expand_stream(ByteSource& source, ByteSink& sink) {
    return expand_after_header(source, sink);
}

CodecStatus compress_bytes(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out) {
    out.clear();
    MemorySource source(input);
    VectorSink sink(out);
    return compress_stream(source, input.size(), sink);
}

CodecStatus expand_bytes(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out) {
    out.clear();
    MemorySource source(input);
    VectorSink sink(out);
    return expand_stream(source, sink);
}

namespace {

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// The size of a regular file, or nothing.
std::optional<std::uint64_t> regular_file_size(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || ec) return std::nullopt;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    return size;
}

}  // namespace

int compress_file(const std::filesystem::path& source, const std::filesystem::path& destination) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return 0;
    const auto length = regular_file_size(source);
    if (!length || *length > kCodecMaxLength || same_file(source, destination)) return 0;
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!out) return 0;
    IstreamSource from(in, *length);
    OstreamSink to(out);
    const CodecStatus status = compress_stream(from, *length, to);
    out.close();
    return status == CodecStatus::Ok && !out.fail() ? 1 : 0;
}

int expand_file(const std::filesystem::path& source, const std::filesystem::path& destination) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return 0;
    const auto size = regular_file_size(source);
    if (!size || same_file(source, destination)) return 0;
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!out) return 0;
    // The file's size bounds what it can produce: refuse a larger stored length before
    // writing anything (the stream check would only see it at the end of the source).
    std::array<char, kCodecHeaderSize> header{};
    if (in.read(header.data(), header.size()) && static_cast<std::uint8_t>(header[0]) == kCodecMark) {
        const std::uint64_t length = (std::uint64_t{static_cast<std::uint8_t>(header[1])} << 24) |
                                     (std::uint64_t{static_cast<std::uint8_t>(header[2])} << 16) |
                                     (std::uint64_t{static_cast<std::uint8_t>(header[3])} << 8) |
                                     static_cast<std::uint8_t>(header[4]);
        if (length > kMaxBytesPerCodeByte * (*size - kCodecHeaderSize)) return 0;
    }
    in.clear();
    in.seekg(0);
    IstreamSource from(in);
    OstreamSink to(out);
    const CodecStatus status = expand_stream(from, to);
    out.close();
    return (status == CodecStatus::Ok || status == CodecStatus::Truncated) && !out.fail() ? 1
                                                                                          : 0;
}

}  // namespace vyr
