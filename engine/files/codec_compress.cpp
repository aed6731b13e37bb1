// Compression: the match finder and parse, and the adaptive coding of their tokens.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>

#include "files/codec.h"
#include "files/codec_parts.h"
#include "files/codec_paths.h"

namespace vyr {

namespace {

using namespace codec_detail;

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

// The match finder's state: the ring of recent bytes and one binary tree of positions per
// first byte. What it does to the trees depends on the input alone, never on the parse.
class MatchTrees {
protected:
    // Empty trees over a ring of spaces (the dictionary) and zeros (the lookahead and the
    // repeated tail), which decides the match finder's choices near the start.
    void clear();

    struct Descent;
    // Strings are compared as two big-endian words, bytes 1..8 and 7..14; this clears bytes 7
    // and 8 from the second, which the first word already covers.
    static constexpr std::uint64_t kTailMask = ~(std::uint64_t{0xFFFF} << 48);
    bool begin(Descent& w, unsigned r);
    template <bool kBest>
    bool step(Descent& w);
    void link(const Descent& w);
    void replace(unsigned r, unsigned p);
    // Inserts the string at `r` into its tree and (kBest) returns the best match as
    // (agreement << 12) | (4095 - distance), 0 when the tree was empty: the longest
    // agreement, the smaller distance on a tie. A node that agrees in all kLook bytes is
    // replaced by `r`.
    template <bool kBest>
    unsigned walk(unsigned r);
    // The first walks, once the lookahead is in: the kLook strings before the first position
    // (no match wanted), then the first position's, whose match it returns (0 when that
    // position is not `mine`). mine(r): whether r's tree is kept here.
    template <class Mine>
    unsigned first_walks(Mine mine) {
        for (unsigned i = 1; i <= kLook; ++i) {
            if (mine(kStart - i)) walk<false>(kStart - i);
        }
        return mine(kStart) ? walk<true>(kStart) : 0;
    }
    // Inserts r and then r2, whose trees differ, walking both at once; returns r2's match.
    template <bool kBest>
    unsigned walk_two(unsigned r, unsigned r2);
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

    // Ring buffer; the first kLook - 1 bytes are repeated after its end so that string
    // comparisons can run past the last position. Padding after that lets the match finder
    // read a word at kNil harmlessly.
    std::array<std::uint8_t, kRing + kLook - 1 + 16> text_{};
    // Match finder: one binary tree per first byte, rooted at kRing + 1 + byte.
    // kid[n][0] is the left child, kid[n][1] the right child.
    std::array<std::array<std::uint16_t, 2>, kRing + 257> kid_{};
    std::array<std::uint16_t, kRing + 257> dad_{};
};

class Encoder : MatchTrees {
public:
    Encoder(ByteSource& source, std::uint64_t length, ByteSink& sink, bool coder_thread)
        : source_(source), left_(length), coder_(sink), pipe_(coder_, coder_thread) {}

    CodecStatus run();

private:
    // Next source byte, or -1 once `length` bytes were taken or the source ended.
    int next_byte() {
        if (in_pos_ == in_end_ && !fill_input()) return -1;
        return in_[in_pos_++];
    }
    bool fill_input();

    void keep_match(unsigned best);
    // kBest: the walk's match is wanted (only the last position a token covers needs one).
    template <bool kBest>
    void insert(unsigned r) {
        const unsigned best = walk<kBest>(r);
        if constexpr (kBest) keep_match(best);
    }
    template <bool kBest>
    unsigned advance_two(unsigned& s, unsigned& r);

    ByteSource& source_;
    std::uint64_t left_;
    bool source_short_ = false;
    std::array<std::uint8_t, kChunk> in_{};
    std::size_t in_pos_ = 0;
    std::size_t in_end_ = 0;
    TokenCoder coder_;
    TokenPipe<TokenCoder> pipe_;
    unsigned match_len_ = 0;
    unsigned match_pos_ = 0;
};

void MatchTrees::clear() {
    for (auto& k : kid_) k = {static_cast<std::uint16_t>(kNil), static_cast<std::uint16_t>(kNil)};
    std::fill(dad_.begin(), dad_.end(), static_cast<std::uint16_t>(kNil));
    std::fill(text_.begin(), text_.end(), std::uint8_t{0});
    std::fill(text_.begin(), text_.begin() + kStart, std::uint8_t{' '});
}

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
struct MatchTrees::Descent {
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
[[gnu::always_inline]] inline bool MatchTrees::begin(Descent& w, unsigned r) {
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
[[gnu::always_inline]] inline bool MatchTrees::step(Descent& w) {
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

void MatchTrees::link(const Descent& w) {
    kid_[w.parent][w.dir] = static_cast<std::uint16_t>(w.r);
    dad_[w.r] = static_cast<std::uint16_t>(w.parent);
}

// `r` agrees with `p` in every byte: it takes p's place in the tree.
void MatchTrees::replace(unsigned r, unsigned p) {
    dad_[r] = dad_[p];
    kid_[r] = kid_[p];
    dad_[kid_[p][0]] = static_cast<std::uint16_t>(r);
    dad_[kid_[p][1]] = static_cast<std::uint16_t>(r);
    auto& up = kid_[dad_[p]];
    up[up[1] == p ? 1 : 0] = static_cast<std::uint16_t>(r);
    dad_[p] = static_cast<std::uint16_t>(kNil);
}

void Encoder::keep_match(unsigned best) {
    match_len_ = best >> 12;
    if (best != 0) match_pos_ = kRing - 1 - (best & (kRing - 1));
}

template <bool kBest>
unsigned MatchTrees::walk(unsigned r) {
    Descent w;
    if (begin(w, r)) {
        while (step<kBest>(w)) {
        }
    }
    return w.best;
}

template <bool kBest>
[[gnu::always_inline]] inline unsigned MatchTrees::walk_two(unsigned r, unsigned r2) {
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
    return b.best;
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
        const unsigned best = walk_two<kBest>(r1, r2);
        if constexpr (kBest) keep_match(best);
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

void MatchTrees::remove_linked(unsigned p) {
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
    clear();

    unsigned len = 0;
    int c;
    while (len < kLook && (c = next_byte()) >= 0) {
        text_[kStart + len] = static_cast<std::uint8_t>(c);
        ++len;
    }
    keep_match(first_walks([](unsigned) { return true; }));

    unsigned s = 0;
    unsigned r = kStart;
    // A source that ends before its first byte leaves nothing to code (len would wrap).
    while (len > 0) {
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
    }

    pipe_.finish();
    const bool written = coder_.finish();
    if (source_.failed()) return CodecStatus::ReadError;
    if (source_short_) return CodecStatus::SourceShort;
    return written ? CodecStatus::Ok : CodecStatus::WriteError;
}


// The split way: the matches are found by two threads, each keeping the trees of its own set
// of first bytes. What happens to the trees depends on the input alone (every position is
// inserted and every oldest one removed, in order, whatever the parse does), and the trees
// never share a node, so each thread follows the whole input with its own copy of the ring,
// does the tree work of its own positions only, and notes the best match of each of them.
// The caller's thread reads the source and parses from those matches; the coding runs on a
// thread of its own.
//
// Work goes in blocks of positions through rings of kSplitBlocks blocks: the input, and each
// finder's matches. A block's slot is filled again only once the parse is past it.
constexpr std::uint64_t kSplitBlocks = 8;
constexpr std::size_t kSplitRing = kSplitBlock * kSplitBlocks;

struct SplitState {
    std::array<std::uint8_t, kSplitRing> input;  // byte i at i % kSplitRing
    // Which finder keeps the tree of each first byte; fixed before the first block is handed on.
    std::array<std::uint8_t, 256> side{};

    // The rest is shared under the mutex; on a cache line of its own, away from the input.
    alignas(64) std::mutex mutex;
    std::condition_variable to_finders;
    std::condition_variable to_parse;
    std::uint64_t read = 0;  // input blocks filled
    bool ended = false;      // the source ended, after `total` bytes
    std::uint64_t total = 0;
    std::uint64_t parsed = 0;  // blocks before this one the parse no longer needs
    std::array<std::uint64_t, 2> found{};  // blocks whose matches each finder has noted
    bool stop = false;
};

// One finder of the split way.
class TreeHalf : MatchTrees {
public:
    TreeHalf(SplitState& shared, unsigned side) : shared_(shared), side_(side) {}
    void run();

    // For each position of this half's trees, at position % kSplitRing: its match as
    // MatchTrees::walk() gives it. Other positions are left as they were.
    std::array<std::uint16_t, kSplitRing> best;

private:
    bool own(unsigned r) const { return shared_.side[text_[r]] == side_; }
    void start(std::uint64_t end);
    void find(std::uint64_t from, std::uint64_t to, std::uint64_t end);

    SplitState& shared_;
    const unsigned side_;
};

void TreeHalf::run() {
    for (std::uint64_t k = 0;; ++k) {
        // Block k's positions compare up to kLook - 1 bytes into block k + 1.
        std::uint64_t end;  // how many bytes there are, as far as known
        {
            std::unique_lock lock(shared_.mutex);
            shared_.to_finders.wait(lock, [&] {
                return shared_.stop ||
                       ((shared_.ended || shared_.read >= k + 2) && k < shared_.parsed + kSplitBlocks);
            });
            if (shared_.stop) return;
            end = shared_.ended ? shared_.total : UINT64_MAX;
        }
        const std::uint64_t first = k * kSplitBlock;
        if (first >= end) return;
        const std::uint64_t last = std::min<std::uint64_t>(first + kSplitBlock, end);
        if (k == 0) start(end);
        find(std::max<std::uint64_t>(first, 1), last, end);
        {
            std::lock_guard lock(shared_.mutex);
            shared_.found[side_] = k + 1;
        }
        shared_.to_parse.notify_one();
    }
}

// As the serial encoder begins: the lookahead, the kLook strings before it (inserted without
// a match wanted) and the first position.
void TreeHalf::start(std::uint64_t end) {
    clear();
    const auto n = static_cast<unsigned>(std::min<std::uint64_t>(kLook, end));
    for (unsigned i = 0; i < n; ++i) text_[kStart + i] = shared_.input[i];
    const unsigned first = first_walks([this](unsigned r) { return own(r); });
    if (own(kStart)) best[0] = static_cast<std::uint16_t>(first);
}

// Positions from..to - 1 (from > 0) as the serial encoder moves over them: the oldest string
// leaves (only this half's are linked here), its byte gives way to the next input byte while
// there is one, and the new position is inserted when its tree is this half's.
void TreeHalf::find(std::uint64_t from, std::uint64_t to, std::uint64_t end) {
    const std::uint8_t* in = shared_.input.data();
    for (std::uint64_t t = from; t < to; ++t) {
        const auto s = static_cast<unsigned>(t - 1) & (kRing - 1);
        remove(s);
        if (t + kLook - 1 < end) store(s, in[(t + kLook - 1) % kSplitRing]);
        const auto r = static_cast<unsigned>(kStart + t) & (kRing - 1);
        if (own(r)) best[t % kSplitRing] = static_cast<std::uint16_t>(walk<true>(r));
    }
}

// Which finder keeps the tree of each first byte, from the bytes of the first block: the
// heaviest trees first, each to the lighter side. A tree's work is its inserts times the depth
// of their walks, which grows with the log of its size. Bytes the sample lacks still count
// one, so that they are spread over both sides too.
std::array<std::uint8_t, 256> split_trees(std::span<const std::uint8_t> sample) {
    std::array<std::uint64_t, 256> count{};
    for (const std::uint8_t b : sample) ++count[b];
    std::array<double, 256> weight{};
    const double n = std::max<double>(1.0, static_cast<double>(sample.size()));
    for (unsigned b = 0; b < 256; ++b) {
        const auto c = static_cast<double>(count[b]);
        weight[b] = (c + 1.0) * (1.0 + std::log2(1.0 + kRing * c / n));
    }
    std::array<std::uint8_t, 256> order;
    std::iota(order.begin(), order.end(), std::uint8_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](unsigned a, unsigned b) { return weight[a] > weight[b]; });
    std::array<std::uint8_t, 256> side{};
    std::array<double, 2> load{};
    for (const unsigned b : order) {
        const unsigned lighter = load[1] < load[0] ? 1 : 0;
        side[b] = static_cast<std::uint8_t>(lighter);
        load[lighter] += weight[b];
    }
    return side;
}

class SplitEncoder {
public:
    SplitEncoder(ByteSource& source, std::uint64_t length, ByteSink& sink)
        : source_(source), left_(length), coder_(sink), pipe_(coder_, true) {}
    ~SplitEncoder();
    SplitEncoder(const SplitEncoder&) = delete;
    SplitEncoder& operator=(const SplitEncoder&) = delete;

    // Starts the finders; false when no thread is to be had (nothing is read then).
    bool start();
    CodecStatus run();

private:
    void read_ahead(std::uint64_t block);
    std::uint64_t wait_for_matches(std::uint64_t block);

    ByteSource& source_;
    std::uint64_t left_;
    bool source_short_ = false;
    TokenCoder coder_;
    TokenPipe<TokenCoder> pipe_;
    SplitState shared_;
    // The shared counters as this thread, their only writer, last set them.
    std::uint64_t read_ = 0;
    bool ended_ = false;
    std::uint64_t total_ = 0;
    // Separate allocations: neighbouring positions mostly belong to different halves.
    std::array<std::unique_ptr<TreeHalf>, 2> halves_;
    std::array<std::thread, 2> threads_;
};

bool SplitEncoder::start() {
    try {
        for (unsigned i = 0; i < 2; ++i) {
            halves_[i] = std::make_unique<TreeHalf>(shared_, i);
            threads_[i] = std::thread([half = halves_[i].get()] { half->run(); });
        }
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Whichever way run() ends, normally or by an exception from the source or the sink, the
// finders are told to stop and are waited for.
SplitEncoder::~SplitEncoder() {
    {
        std::lock_guard lock(shared_.mutex);
        shared_.stop = true;
    }
    shared_.to_finders.notify_all();
    for (auto& t : threads_) {
        if (t.joinable()) t.join();
    }
}

// The parse is at `block`: the blocks before it are free again, and the source is read into
// them, as far as the ring has room.
void SplitEncoder::read_ahead(std::uint64_t block) {
    {
        std::lock_guard lock(shared_.mutex);
        shared_.parsed = block;
    }
    shared_.to_finders.notify_all();
    while (!ended_ && read_ < block + kSplitBlocks) {
        std::uint8_t* slot = &shared_.input[(read_ % kSplitBlocks) * kSplitBlock];
        std::size_t filled = 0;
        while (filled < kSplitBlock && left_ > 0) {
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, kSplitBlock - filled));
            const std::size_t got = source_.read(std::span(slot + filled, want));
            if (got == 0) {
                source_short_ = true;
                left_ = 0;
                break;
            }
            left_ -= got;
            filled += got;
        }
        if (read_ == 0) shared_.side = split_trees(std::span(slot, filled));
        if (filled < kSplitBlock) {
            ended_ = true;
            total_ = read_ * kSplitBlock + filled;
        } else {
            ++read_;
        }
        {
            std::lock_guard lock(shared_.mutex);
            shared_.read = read_;
            shared_.ended = ended_;
            shared_.total = total_;
        }
        shared_.to_finders.notify_all();
    }
}

// Waits until both finders have noted the matches of `block`; returns how many blocks both have.
std::uint64_t SplitEncoder::wait_for_matches(std::uint64_t block) {
    std::unique_lock lock(shared_.mutex);
    shared_.to_parse.wait(lock, [&] { return shared_.found[0] > block && shared_.found[1] > block; });
    return std::min(shared_.found[0], shared_.found[1]);
}

// The serial encoder's parse, over the matches the finders noted: the longest match, cut
// to the bytes left, or a literal when it is no longer than kThreshold.
CodecStatus SplitEncoder::run() {
    coder_.header(static_cast<std::uint32_t>(left_));
    std::uint64_t t = 0;
    std::uint64_t ready = 0;  // blocks whose matches both finders have
    std::uint64_t entered = UINT64_MAX;  // the block the parse is in
    for (;;) {
        // Each block entered frees the ones before it at once, even when its matches are
        // there already: finders that ran ahead need the room.
        if (const std::uint64_t block = t / kSplitBlock; block != entered) {
            entered = block;
            read_ahead(block);
            if (block >= ready && !(ended_ && t >= total_)) ready = wait_for_matches(block);
        }
        if (ended_ && t >= total_) break;
        const std::size_t at = t % kSplitRing;
        const std::uint8_t byte = shared_.input[at];
        const unsigned best = halves_[shared_.side[byte]]->best[at];
        const std::uint64_t left = ended_ ? total_ - t : kLook;
        const auto len = static_cast<unsigned>(std::min<std::uint64_t>(best >> 12, left));
        if (len <= kThreshold) {
            pipe_.push(byte);
            ++t;
        } else {
            pipe_.push((255 - kThreshold + len) | (kRing - 1 - (best & (kRing - 1))) << 16);
            t += len;
        }
    }

    pipe_.finish();
    const bool written = coder_.finish();
    if (source_.failed()) return CodecStatus::ReadError;
    if (source_short_) return CodecStatus::SourceShort;
    return written ? CodecStatus::Ok : CodecStatus::WriteError;
}

}  // namespace

namespace codec_detail {

CodecStatus compress_stream_by(ByteSource& source, std::uint64_t length, ByteSink& sink,
                               CompressWay way) {
    if (length > kCodecMaxLength) return CodecStatus::TooLarge;
    if (length == 0) {
        BitWriter out(sink);
        put_header(out, 0);
        return out.finish() ? CodecStatus::EmptyInput : CodecStatus::WriteError;
    }
    if (way == CompressWay::SplitTrees) {
        auto split = std::make_unique<SplitEncoder>(source, length, sink);
        if (split->start()) return split->run();
    }
    auto encoder = std::make_unique<Encoder>(source, length, sink, false);
    return encoder->run();
}

}  // namespace codec_detail

CodecStatus compress_stream(ByteSource& source, std::uint64_t length, ByteSink& sink) {
    return compress_stream_by(source, length, sink,
                              worth_threads(length) ? CompressWay::SplitTrees : CompressWay::OneThread);
}

}  // namespace vyr
