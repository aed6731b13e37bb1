// Expansion: the bit stream through the adaptive code back into bytes.
#include <algorithm>
#include <array>
#include <memory>

#include "files/codec.h"
#include "files/codec_expand.h"
#include "files/codec_parts.h"

namespace vyr {

namespace {

using namespace codec_detail;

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

// Output window: the last kRing bytes written (the dictionary), then the bytes not yet handed
// to the sink; a match may run up to kLook + 1 bytes past the chunk's end.
using Window = std::array<std::uint8_t, kRing + kChunk + kLook + 1>;

// The dictionary before the first byte: ring positions from kStart on (not written yet) hold
// zeros, the others spaces. Returns where the first byte goes.
std::uint8_t* start_window(Window& window) {
    std::fill(window.begin(), window.begin() + kLook, std::uint8_t{0});
    std::fill(window.begin() + kLook, window.begin() + kRing, std::uint8_t{' '});
    return window.data() + kRing;
}

// Hands the bytes from the chunk's start to `end` to the sink.
bool flush_window(ByteSink& sink, const Window& window, const std::uint8_t* end) {
    const std::uint8_t* begin = window.data() + kRing;
    return end <= begin || sink.write(std::span(begin, end));
}

// After the chunk has been handed over: its last kRing bytes become the dictionary again and
// the bytes made past its end (the rest of a match) start the next one. Returns where the
// next byte goes.
std::uint8_t* slide_window(Window& window, const std::uint8_t* out) {
    const std::uint8_t* const chunk_end = window.data() + kRing + kChunk;
    const auto past = static_cast<std::size_t>(out - chunk_end);
    std::memmove(window.data(), chunk_end - kRing, kRing + past);
    return window.data() + kRing + past;
}

// A match's distance code from the bits after its length symbol (most significant first):
// the code, and how many bits it took.
struct Distance {
    unsigned code;
    unsigned bits;
};
[[gnu::always_inline]] inline Distance read_distance(std::uint64_t word) {
    const auto top = static_cast<unsigned>(word >> 56);
    const unsigned len = kPosition.upper_len[top];
    const unsigned low = static_cast<unsigned>(word >> (58 - len)) & 0x3Fu;
    return {(unsigned{kPosition.upper[top]} << 6) | low, len + 6};
}

// Writes a match of n bytes whose distance code is d at `out`. One far enough back not to
// overlap is copied as a fixed block, possibly past n (those bytes are written again later).
[[gnu::always_inline]] inline void copy_match(std::uint8_t* out, unsigned d, unsigned n) {
    const std::uint8_t* from = out - d - 1;
    if (d >= kLook) {
        std::memcpy(out, from, kLook + 1);
    } else {
        for (unsigned k = 0; k < n; ++k) out[k] = from[k];
    }
}

// The writing stage of a pipelined expansion: turns tokens back into bytes in the window and
// hands full chunks to the sink, at the same places as the one-thread loop does, so that a
// sink sees the same calls either way.
class WindowWriter {
public:
    struct Refused {};  // the sink refused a chunk; thrown to end the stage

    WindowWriter(ByteSink& sink, Window& window, std::uint64_t length)
        : sink_(sink), window_(window), left_(length), out_(start_window(window)) {}

    void code(std::span<const Token> tokens);
    // After the last token: the bytes not yet handed over.
    bool flush_rest() { return flush_window(sink_, window_, out_); }
    // After the decoder failed: the chunk its last token completed, if any, as the one-thread
    // loop hands it over before it reads on.
    bool flush_full_chunk() {
        std::uint8_t* const chunk_end = window_.data() + kRing + kChunk;
        if (out_ < chunk_end) return true;
        if (!flush_window(sink_, window_, chunk_end)) return false;
        out_ = slide_window(window_, out_);
        return true;
    }

private:
    ByteSink& sink_;
    Window& window_;
    std::uint64_t left_;
    std::uint8_t* out_;
};

void WindowWriter::code(std::span<const Token> tokens) {
    std::uint8_t* const chunk_end = window_.data() + kRing + kChunk;
    std::uint8_t* out = out_;
    std::uint64_t left = left_;
    for (const Token t : tokens) {
        // Before each token, as in the one-thread loop: the last chunk then goes out whole
        // with the rest, and the sink sees the same calls.
        if (out >= chunk_end) {
            if (!flush_window(sink_, window_, chunk_end)) throw Refused{};
            out = slide_window(window_, out);
        }
        const unsigned symbol = t & 0xFFFFu;
        if (symbol < 256) {
            *out++ = static_cast<std::uint8_t>(symbol);
            --left;
        } else {
            const unsigned d = t >> 16;
            // The decoder cut the last match at the stored length; so does this.
            const auto n =
                static_cast<unsigned>(std::min<std::uint64_t>(symbol - 255 + kThreshold, left));
            copy_match(out, d, n);
            out += n;
            left -= n;
        }
    }
    out_ = out;
    left_ = left;
}

using WriterPipe = TokenPipe<WindowWriter>;

class Decoder {
public:
    Decoder(ByteSource& source, ByteSink& sink) : source_(source), sink_(sink) {}

    CodecStatus run(std::uint32_t length, bool pipelined);

private:
    // Bit input state, as the slow refill sees it.
    struct Bits {
        std::uint64_t word = 0;  // most significant bit first
        unsigned count = 0;
        std::size_t pos = 0;
        std::size_t end = 0;
    };
    bool refill_slowly(Bits& in);
    bool flush_output(const std::uint8_t* end);
    CodecStatus run_pipelined();
    // The decoding loop. kTokens: tokens go to the pipe's writing stage; otherwise the bytes
    // are made here, in the window.
    template <bool kTokens>
    CodecStatus decode(WriterPipe* pipe);

    // The way down while filling the table, deepest position first, so that an entry's path
    // is one run of it: the position at depth d sits at [kTopBits - 1 - d], and the spare
    // positions that pad a short path follow the root's child.
    using TopPath = std::array<std::uint16_t, 2 * kTopBits>;
    void refresh_top();
    void fill_top(unsigned heap);
    void fill_below(unsigned node, unsigned depth, unsigned bits, TopPath& path);

    ByteSource& source_;
    ByteSink& sink_;
    std::uint64_t length_ = 0;
    CodecStatus failure_ = CodecStatus::Ok;

    std::array<std::uint8_t, kChunk + 8> in_{};
    // Where in_ ends, and where the token block ends: compared on every symbol but on no
    // chain from one symbol to the next, so left in memory for the registers that are.
    std::size_t in_end_ = 0;
    Token* tokens_end_ = nullptr;
    std::uint64_t code_bytes_ = 0;     // bytes of code stream taken from the source
    std::uint64_t phantom_bytes_ = 0;  // zero bytes made up after the source ended
    bool source_ended_ = false;

    AdaptiveCode<true> code_;
    std::array<TopEntry, std::size_t{1} << kTopBits> top_{};
    // Written by the writing stage's thread when pipelined: kept off the decoder's lines.
    alignas(64) Window window_;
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
    code_.stale = false;
}

// The part below heap index `heap`: depth d = bit_width - 2, the low d + 1 bits are the way
// from the root, and its entries start at (bits << (kTopBits - d - 1)).
void Decoder::fill_top(unsigned heap) {
    const unsigned depth = static_cast<unsigned>(std::bit_width(heap)) - 2;
    const unsigned bits = heap - (2u << depth);
    TopPath path{};
    for (unsigned k = 0; k < kTopBits; ++k) {
        path[kTopBits + k] = static_cast<std::uint16_t>(AdaptiveCode<true>::kSpare - 2 * k);
    }
    unsigned c = code_.child[kRoot];
    for (unsigned k = 0; k < depth; ++k) {
        const unsigned node = c + ((bits >> (depth - k)) & 1u);
        path[kTopBits - 1 - k] = static_cast<std::uint16_t>(node);
        c = code_.child[node];
        // A leaf above: this part is gone, and the change above it is filled in on its own.
        if (c >= kNodes) return;
    }
    fill_below(c + (bits & 1u), depth, bits, path);
}

void Decoder::fill_below(unsigned node, unsigned depth, unsigned bits, TopPath& path) {
    path[kTopBits - 1 - depth] = static_cast<std::uint16_t>(node);
    code_.watched[node] = static_cast<std::uint16_t>((2u << depth) | bits);
    const unsigned next = code_.child[node];
    if (next >= kNodes || depth + 1 == kTopBits) {
        const unsigned shift = kTopBits - depth - 1;
        std::array<std::uint16_t, kTopBits> up;
        std::memcpy(up.data(), &path[kTopBits - 1 - depth], sizeof up);
        for (unsigned i = bits << shift; i < (bits + 1) << shift; ++i) {
            top_[i].up = up;
            top_[i].c = static_cast<std::uint16_t>(next);
            top_[i].used = static_cast<std::uint16_t>(depth + 1);
        }
        return;
    }
    fill_below(next, depth + 1, bits << 1, path);
    fill_below(next + 1, depth + 1, (bits << 1) | 1u, path);
}

bool Decoder::flush_output(const std::uint8_t* end) {
    if (!flush_window(sink_, window_, end)) {
        failure_ = CodecStatus::WriteError;
        return false;
    }
    return true;
}

CodecStatus Decoder::run(std::uint32_t length, bool pipelined) {
    length_ = length;
    code_.reset();
    code_.top = top_.data();
    return pipelined ? run_pipelined() : decode<false>(nullptr);
}

// The bit stream and the adaptive tree are one serial chain, but the bytes never feed back
// into decoding: this thread decodes and the writing stage copies the matches and writes,
// on its own thread.
CodecStatus Decoder::run_pipelined() {
    auto writer = std::make_unique<WindowWriter>(sink_, window_, length_);
    auto pipe = std::make_unique<WriterPipe>(*writer, true);
    // The writer needs a fraction of the decoder's time per block: waking it only once three
    // blocks are full leaves a third of the wake-ups the decoding thread pays for (on 4 MB of
    // text, every second block took 0.8 ms of 28 less than every block, every third another
    // 0.3 to 1 ms), and the last block free, some 180 us of decoding, is time enough for the
    // writer to start.
    pipe->wake_every(3);
    CodecStatus status;
    try {
        status = decode<true>(pipe.get());
        // Also after a failure of the decoder: the writer still hands over the chunks
        // completed before it, as the one-thread loop would have; and a refusal of the sink,
        // which the one-thread loop would have met first, wins.
        pipe->finish();
    } catch (const WindowWriter::Refused&) {
        return CodecStatus::WriteError;
    }
    const bool ended = status == CodecStatus::Ok || status == CodecStatus::Truncated;
    if (!(ended ? writer->flush_rest() : writer->flush_full_chunk())) return CodecStatus::WriteError;
    return status;
}

template <bool kTokens>
CodecStatus Decoder::decode(WriterPipe* pipe) {
    // The window is the writer's when pipelined.
    std::uint8_t* out = kTokens ? nullptr : start_window(window_);
    std::uint8_t* const chunk_end = kTokens ? nullptr : out + kChunk;
    Token* tokens = nullptr;
    if constexpr (kTokens) {
        tokens = pipe->block().data();
        tokens_end_ = tokens + pipe->block().size();
    }
    std::uint64_t left = length_;
    // The bit input in locals, so that they stay in registers: the word passed through the
    // stack on every symbol while the slow refill could see it.
    std::uint64_t word_in = 0;
    unsigned count = 0;
    std::size_t pos = 0;
    in_end_ = 0;
    // The path below the table's levels, when a code goes on past them.
    std::array<std::uint16_t, kMaxPath> below;

    // Pipelined, whatever ends the loop hands the tokens so far to the writer.
    const auto pass_rest = [&] {
        if constexpr (kTokens) {
            const std::span<Token> block = pipe->block();
            pipe->pass(static_cast<std::size_t>(tokens - block.data()));
        }
    };
    while (left > 0) {
        if constexpr (kTokens) {
            if (tokens == tokens_end_) {
                pipe->pass(pipe->block().size());
                // The rest would only be drained.
                if (pipe->consumer_failed()) return CodecStatus::WriteError;
                tokens = pipe->block().data();
                tokens_end_ = tokens + pipe->block().size();
            }
        } else if (out >= chunk_end) {
            // Whole chunks only, so that writes to a file stay on page boundaries: the
            // file system then takes them, and later frees them, a third faster.
            if (!flush_output(chunk_end)) return failure_;
            out = slide_window(window_, out);
        }
        // Topped up on every symbol, also when it is not needed: loading bits that are
        // already there only ORs them in again, and there is no branch on the count to miss.
        if (in_end_ - pos >= 8) [[likely]] {
            word_in |= load_be64(in_.data() + pos) >> count;
            pos += (63 - count) >> 3;
            count |= 56;
        } else if (count <= 56) {
            Bits in{word_in, count, pos, in_end_};
            const bool more = refill_slowly(in);
            word_in = in.word;
            count = in.count;
            pos = in.pos;
            in_end_ = in.end;
            if (!more) {
                pass_rest();
                return failure_;
            }
        }
        // At least 57 bits are buffered: enough for the longest symbol code (a Huffman tree
        // whose root count stays at most 0x8000 is under 24 levels deep) and a distance.
        if (code_.stale) refresh_top();
        std::uint64_t word = word_in;
        const TopEntry& entry = top_[word >> (64 - kTopBits)];
        unsigned c = entry.c;
        unsigned used = entry.used;
        word <<= used;
        unsigned deeper = 0;
        while (c < kNodes) {
            const unsigned node = c + static_cast<unsigned>(word >> 63);
            below[deeper++] = static_cast<std::uint16_t>(node);
            c = code_.child[node];
            word <<= 1;
        }
        used += deeper;
        const unsigned symbol = c - kNodes;
        if constexpr (kTokens) {
            // The writer's core last read the lines this block is filled into: asking for them
            // to write well ahead keeps the stores from waiting on that core. Without it the
            // decoding took a fifth longer when the two threads ran on distant cores.
            // (PREFETCHW is a no-op where it is not supported; GCC's builtin would only read.)
#if defined(__x86_64__)
            asm volatile("prefetchw %0" : : "m"(tokens[256]));
#else
            __builtin_prefetch(tokens + 256, 1);
#endif
            // Both kinds of symbol make one token, so without a branch: which kind comes next
            // is the stream's least predictable turn (a quarter of all mispredictions on
            // text). A literal's distance is worked out from the bits after it and dropped.
            const bool match = symbol >= 256;
            const Distance d = read_distance(word);
            // As masks: left to choose, the compiler makes the branch again.
            const unsigned mask = 0u - static_cast<unsigned>(match);
            const unsigned extra = d.bits & mask;
            word <<= extra;
            used += extra;
            *tokens++ = symbol | ((d.code << 16) & mask);
            const unsigned want = 1u + ((symbol - 256 + kThreshold) & mask);
            left -= std::min<std::uint64_t>(want, left);
        } else if (symbol < 256) {
            *out++ = static_cast<std::uint8_t>(symbol);
            --left;
        } else {
            const Distance d = read_distance(word);
            word <<= d.bits;
            used += d.bits;
            const auto n =
                static_cast<unsigned>(std::min<std::uint64_t>(symbol - 255 + kThreshold, left));
            copy_match(out, d.code, n);
            out += n;
            left -= n;
        }
        word_in = word;
        count -= used;
        // The table changes only before the next lookup, so its entry still holds the path.
        if (deeper == 0) [[likely]] {
            code_.update_fixed<kTopBits, 1>(symbol, entry.up.data());
        } else {
            code_.update_below<kTopBits>(symbol, &below[deeper - 1], deeper, entry.up.data());
        }
    }
    if constexpr (kTokens) {
        pass_rest();  // the pipelined caller flushes the rest after the writer's last block
    } else if (!flush_output(out)) {
        return failure_;
    }
    // Bits taken past the real end of the stream were made-up zeros.
    if (phantom_bytes_ * 8 > count) return CodecStatus::Truncated;
    return CodecStatus::Ok;
}

CodecStatus expand_after_header(ByteSource& source, ByteSink& sink, ExpandThreads threads) {
    std::array<std::uint8_t, kCodecHeaderSize> header{};
    if (!read_header(source, header)) {
        return source.failed() ? CodecStatus::ReadError : CodecStatus::BadHeader;
    }
    const std::uint32_t length = (std::uint32_t{header[1]} << 24) |
                                 (std::uint32_t{header[2]} << 16) |
                                 (std::uint32_t{header[3]} << 8) | header[4];
    if (header[0] != kCodecMark || length == 0) return CodecStatus::BadHeader;
    // One core, or too short to pay for a thread: the one-thread loop.
    const bool pipelined = threads == ExpandThreads::Two ||
                           (threads == ExpandThreads::ByLength && worth_threads(length));
    auto decoder = std::make_unique<Decoder>(source, sink);
    return decoder->run(length, pipelined);
}

}  // namespace

namespace codec_detail {

CodecStatus expand_stream_with(ByteSource& source, ByteSink& sink, ExpandThreads threads) {
    return expand_after_header(source, sink, threads);
}

}  // namespace codec_detail

CodecStatus expand_stream(ByteSource& source, ByteSink& sink) {
    return expand_after_header(source, sink, ExpandThreads::ByLength);
}

}  // namespace vyr
