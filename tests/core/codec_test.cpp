// The compressed file format: round trips, hand-worked bit streams, and what damaged or
// hostile input does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

#include "files/codec.h"
#include "files/codec_paths.h"
#include "files/codec_expand.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// A literal converts to string_view up to its first NUL, so inputs holding zero bytes have to be
// built as Bytes instead.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The same seed gives the same bytes on every platform, because the standard fixes the output
// sequence of mt19937. The cast keeps the low 8 bits of each draw.
Bytes random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

// Word salad: text-like statistics, with long-range repeats and a skewed alphabet.
Bytes text_like(std::size_t n, unsigned seed) {
    static const char* const kWords[] = {
        "the",     "engine",  "window", "script", "event",   "package", "compress", "of",
        "a",       "and",     "to",     "draw",   "sound",   "timer",   "value",    "file",
        "handler", "returns", "when",   "is",     "picture", "moves",   "folder",   "text"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) {
        // One draw picks the word and the next picks the separator. Reordering the draws, editing
        // the word list or changing a modulus changes every text input here, and with it the
        // recorded size and hash in LongStreamsMatchThePlainEncoder. The plain % also keeps the
        // text the same across standard libraries, which the std distributions do not promise.
        s += kWords[rng() % std::size(kWords)];
        s += (rng() % 11 == 0) ? ".\n" : " ";
    }
    // The loop stops at or past n, so this cuts the last word or separator to give exactly n
    // bytes.
    s.resize(n);
    return bytes_of(s);
}

// Four letters at random: short repeats everywhere, so many matches tie on length and the
// distance decides.
Bytes small_alphabet(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>('a' + rng() % 4);
    return out;
}

// Xor comes before the multiply, as in 64-bit FNV-1a; swapping them gives other values and breaks
// the recorded hashes. The product wraps modulo 2^64, which is well defined for unsigned types.
std::uint64_t fnv1a(const Bytes& bytes) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (const std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3u;
    return h;
}

// Reads bytes 1 to 4, most significant first, so 00 00 01 02 gives 258. The caller must make sure
// there are at least 5 bytes. Each shifted byte is widened to 32 unsigned bits first, since a byte
// of 0x80 or more moved up 24 places would not fit a signed int.
std::uint32_t stored_length(const Bytes& compressed) {
    return (std::uint32_t{compressed[1]} << 24) | (std::uint32_t{compressed[2]} << 16) |
           (std::uint32_t{compressed[3]} << 8) | compressed[4];
}

// Checks the status on behalf of the tests that only need packed bytes. EXPECT is used because the
// ASSERT macros need a void function, so after a failed check the caller still receives whatever
// was written.
Bytes compress(const Bytes& in) {
    Bytes out;
    EXPECT_EQ(vyr::compress_bytes(in, out), in.empty() ? vyr::CodecStatus::EmptyInput
                                                       : vyr::CodecStatus::Ok);
    return out;
}

struct RoundTripCase {
    // Becomes the suffix of the test name, so it must be unique within the table and hold only
    // letters, digits and underscores.
    const char* name;
    Bytes input;
};

class CodecRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(CodecRoundTrip, ExpandsToTheOriginal) {
    const Bytes& input = GetParam().input;
    const Bytes packed = compress(input);
    // Has to be fatal: the next two checks index into the header.
    ASSERT_GE(packed.size(), vyr::kCodecHeaderSize);
    EXPECT_EQ(packed[0], 0x1F);
    EXPECT_EQ(stored_length(packed), input.size());
    Bytes back;
    ASSERT_EQ(vyr::expand_bytes(packed, back), vyr::CodecStatus::Ok);
    // Comparing inside EXPECT_TRUE keeps a failure message down to the two sizes instead of
    // printing the contents of large vectors.
    EXPECT_TRUE(back == input) << "expanded " << back.size() << " of " << input.size();
}

std::vector<RoundTripCase> round_trip_cases() {
    Bytes all_values(256);
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int i = 0; i < 256; ++i) all_values[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    Bytes abc;
    for (int i = 0; i < 100000; ++i) abc.push_back(static_cast<std::uint8_t>('a' + i % 3));
    // A steeply skewed mix: counts keep reaching the 0x8000 limit of the adaptive code and
    // rare symbols get codes of 15 bits.
    Bytes skewed;
    std::mt19937 rng(5);
    std::geometric_distribution<int> geo(0.5);
    // Value k turns up with probability 1/2^(k+1): about half the bytes are 0, a quarter are 1, an
    // eighth are 2. The exact sequence may differ between standard libraries, which is harmless in
    // a round trip but rules this input out for a recorded hash.
    for (int i = 0; i < 200000; ++i) skewed.push_back(static_cast<std::uint8_t>(geo(rng)));
    // Each byte value is then sent once more, so values the skewed part hardly or never produced
    // are coded while the counts are at their most uneven.
    for (int i = 255; i >= 0; --i) skewed.push_back(static_cast<std::uint8_t>(i));
    // Bytes(n, value) needs the round brackets, as braces would list elements instead of repeating
    // one. The three chunk_edge sizes, 65535, 65536 and 65537, sit just below, on and just above
    // 2^16.
    return {
        {"one_byte", {0x41}},
        {"one_zero_byte", {0x00}},
        {"all_byte_values", all_values},
        {"all_byte_values_backwards", Bytes(all_values.rbegin(), all_values.rend())},
        {"spaces_like_the_initial_dictionary", Bytes(5000, ' ')},
        {"zeros", Bytes(70000, 0)},
        {"repeating_abc", abc},
        {"random", random_bytes(300000, 1)},
        {"skewed_symbols", skewed},
        {"text_1mb", text_like(1 << 20, 2)},
        {"chunk_edge_minus_one", text_like(65535, 3)},
        {"chunk_edge", random_bytes(65536, 4)},
        {"chunk_edge_plus_one", text_like(65537, 5)},
        {"shorter_than_lookahead", bytes_of("abcabcabcab")},
    };
}

INSTANTIATE_TEST_SUITE_P(Inputs, CodecRoundTrip, testing::ValuesIn(round_trip_cases()),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// Runs around the longest match (15 bytes), alone and ending the input: the match finder
// steps through a match two positions at a time, so the source can end at either of them.
// Case names made at run time, kept for as long as the test program runs.
const char* kept_name(std::string name) {
    static std::deque<std::string> names;
    return names.emplace_back(std::move(name)).c_str();
}

std::vector<RoundTripCase> run_cases() {
    std::vector<RoundTripCase> cases;
    static const std::string kNames[] = {"run_14", "run_15", "run_16", "run_17", "run_29",
                                         "run_30", "run_31", "run_32", "run_46", "run_4097"};
    static const std::size_t kLengths[] = {14, 15, 16, 17, 29, 30, 31, 32, 46, 4097};
    for (std::size_t i = 0; i < std::size(kLengths); ++i) {
        const std::size_t n = kLengths[i];
        // After some text, so that the run is a match into the window and not the start.
        Bytes after_text = text_like(3000, 40 + static_cast<unsigned>(i));
        after_text.insert(after_text.end(), n, 'x');
        cases.push_back({kept_name(kNames[i] + "_ending_the_input"), after_text});
        Bytes inside = after_text;
        const Bytes tail = text_like(500, 60 + static_cast<unsigned>(i));
        inside.insert(inside.end(), tail.begin(), tail.end());
        cases.push_back({kept_name(kNames[i] + "_inside_text"), inside});
    }
    // Text that stops at every offset of a long repeat: the last match is cut anywhere.
    const Bytes phrase = bytes_of("the engine moves the window across the screen; ");
    for (std::size_t cut = 0; cut < 18; ++cut) {
        Bytes b = text_like(2000, 80);
        b.insert(b.end(), phrase.begin(), phrase.end());
        b.insert(b.end(), phrase.begin(), phrase.begin() + static_cast<std::ptrdiff_t>(cut));
        cases.push_back({kept_name("repeat_cut_after_" + std::to_string(cut)), b});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Runs, CodecRoundTrip, testing::ValuesIn(run_cases()),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// A source that hands out one byte per call, to move every buffer edge.
class TrickleSource final : public vyr::ByteSource {
public:
    // Keeps a reference, not a copy, so the vector must outlive the source; a temporary would be
    // left dangling.
    explicit TrickleSource(const Bytes& bytes) : bytes_(bytes) {}
    std::size_t read(std::span<std::uint8_t> buffer) override {
        // Zero marks the end of the data. An empty buffer also gets zero, before buffer[0] could
        // be touched.
        if (pos_ == bytes_.size() || buffer.empty()) return 0;
        buffer[0] = bytes_[pos_++];
        return 1;
    }

private:
    const Bytes& bytes_;
    std::size_t pos_ = 0;
};

// Output may depend only on the bytes, not on how reads divide them. Both directions are fed one
// byte at a time, and the compressed result is compared with the one-block result, so a short read
// taken for the end of input would show up.
TEST(CodecStreams, OneByteReadsGiveTheSameBytesAsOneBlock) {
    const Bytes input = text_like(150000, 11);
    const Bytes packed = compress(input);

    Bytes trickled;
    TrickleSource slow_in(input);
    vyr::VectorSink sink(trickled);
    ASSERT_EQ(vyr::compress_stream(slow_in, input.size(), sink), vyr::CodecStatus::Ok);
    EXPECT_TRUE(trickled == packed);

    Bytes back;
    TrickleSource slow_packed(packed);
    vyr::VectorSink back_sink(back);
    ASSERT_EQ(vyr::expand_stream(slow_packed, back_sink), vyr::CodecStatus::Ok);
    EXPECT_TRUE(back == input);
}

// A source that hands out `step` bytes per call, so reads end at odd places of the buffers.
class StepSource final : public vyr::ByteSource {
public:
    StepSource(const Bytes& bytes, std::size_t step) : bytes_(bytes), step_(step) {}
    std::size_t read(std::span<std::uint8_t> buffer) override {
        const std::size_t n = std::min({buffer.size(), step_, bytes_.size() - pos_});
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buffer.begin());
        pos_ += n;
        return n;
    }

private:
    const Bytes& bytes_;
    std::size_t step_;
    std::size_t pos_ = 0;
};

// Sizes at the edges of the ring (4096), of the I/O blocks (65536) and of the input size from
// which compression works on more than one thread (262144), read in odd steps: the same bytes as one block, and
// back again through the same odd steps.
TEST(CodecStreams, OddReadsAtBufferEdgesGiveTheSameBytesAsOneBlock) {
    const struct {
        const char* name;
        std::size_t size;
    } cases[] = {
        {"ring_minus_one", 4095},          {"ring", 4096},
        {"ring_plus_one", 4097},           {"ring_plus_lookahead", 4096 + 15},
        {"io_block_minus_one", 65535},     {"io_block", 65536},
        {"io_block_plus_one", 65537},      {"two_io_blocks_plus_one", 131073},
        {"threaded_from_minus_one", 262143}, {"threaded_from", 262144},
    };
    for (const auto& c : cases) {
        for (const std::size_t step : {std::size_t{7}, std::size_t{65535}, std::size_t{65537}}) {
            const Bytes input = c.size % 2 == 0 ? text_like(c.size, 90) : small_alphabet(c.size, 91);
            const Bytes packed = compress(input);
            Bytes stepped;
            StepSource in(input, step);
            vyr::VectorSink sink(stepped);
            ASSERT_EQ(vyr::compress_stream(in, input.size(), sink), vyr::CodecStatus::Ok)
                << c.name << " step " << step;
            EXPECT_TRUE(stepped == packed) << c.name << " step " << step;

            Bytes back;
            StepSource packed_in(packed, step);
            vyr::VectorSink back_sink(back);
            ASSERT_EQ(vyr::expand_stream(packed_in, back_sink), vyr::CodecStatus::Ok)
                << c.name << " step " << step;
            EXPECT_TRUE(back == input) << c.name << " step " << step;
        }
    }
}

TEST(CodecStreams, IostreamAdaptersCarryTheSameBytes) {
    const Bytes input = text_like(20000, 12);
    std::istringstream in(std::string(input.begin(), input.end()));
    std::ostringstream out;
    vyr::IstreamSource source(in);
    vyr::OstreamSink sink(out);
    ASSERT_EQ(vyr::compress_stream(source, input.size(), sink), vyr::CodecStatus::Ok);
    const std::string packed = out.str();
    // Going from char to uint8_t works modulo 256, so packed bytes of 0x80 and above survive the
    // trip through std::string.
    EXPECT_TRUE(Bytes(packed.begin(), packed.end()) == compress(input));
}

// A sink that takes `room` bytes and then refuses (or throws, as a full memory would).
class ShortSink final : public vyr::ByteSink {
public:
    ShortSink(std::size_t room, bool throws) : room_(room), throws_(throws) {}
    bool write(std::span<const std::uint8_t> bytes) override {
        // A write is taken whole or not at all. With room 5, a 5-byte write leaves 0 and the next
        // non-empty write fails. A refused write leaves room_ as it was, so a smaller one could
        // still be accepted later.
        if (bytes.size() > room_) {
            if (throws_) throw std::runtime_error("sink full");
            return false;
        }
        room_ -= bytes.size();
        return true;
    }

private:
    std::size_t room_;
    bool throws_;
};

// Large inputs are coded while the matches are still being found; a sink that fails part way
// must still end the call with the failure, whichever side notices it.
TEST(CodecStreams, SinkFailingPartWayIsReported) {
    for (const std::size_t size : {std::size_t{100000}, std::size_t{1} << 19}) {
        const Bytes input = text_like(size, 14);
        // The rooms stop the sink at once, right after the length of a header, and well into the
        // code. The last one needs enough output to overflow it: 300000 bytes of this text pack to
        // 64807, about 0.216 each, so 100000 give roughly 21600, not far above 20000. A much
        // smaller input would fit and no failure would occur.
        for (const std::size_t room : {std::size_t{0}, std::size_t{5}, std::size_t{20000}}) {
            vyr::MemorySource refusing_in(input);
            ShortSink refusing(room, false);
            EXPECT_EQ(vyr::compress_stream(refusing_in, input.size(), refusing), vyr::CodecStatus::WriteError)
                << size << " " << room;
            vyr::MemorySource throwing_in(input);
            // The sink's own exception must reach the caller with its type intact and not be
            // turned into a status. The source and sink are made anew for this call because room_
            // runs down as it is used.
            ShortSink throwing(room, true);
            EXPECT_THROW(vyr::compress_stream(throwing_in, input.size(), throwing), std::runtime_error)
                << size << " " << room;
        }
    }
}

TEST(CodecStreams, SourceEndingBeforeTheAnnouncedLengthIsAnError) {
    const Bytes input = text_like(1000, 13);
    vyr::MemorySource source(input);
    Bytes out;
    vyr::VectorSink sink(out);
    // 1001 bytes are announced and 1000 exist. The contents of out are left unchecked, so this
    // test promises nothing about what was written before the shortage was noticed.
    EXPECT_EQ(vyr::compress_stream(source, input.size() + 1, sink), vyr::CodecStatus::SourceShort);
}

// A source with nothing at all in it: the call ends with the shortage and only the header.
TEST(CodecStreams, SourceWithNoBytesAtAllIsShort) {
    const Bytes nothing;
    for (const std::uint64_t announced : {std::uint64_t{1}, std::uint64_t{100}, std::uint64_t{1} << 20}) {
        vyr::MemorySource source(nothing);
        Bytes out;
        vyr::VectorSink sink(out);
        EXPECT_EQ(vyr::compress_stream(source, announced, sink), vyr::CodecStatus::SourceShort) << announced;
        EXPECT_EQ(out.size(), vyr::kCodecHeaderSize) << announced;
    }
}

TEST(CodecStreams, LengthBeyondTheHeaderIsRefused) {
    const Bytes input(10, 'x');
    vyr::MemorySource source(input);
    Bytes out;
    vyr::VectorSink sink(out);
    // 2^32 is one more than four length bytes can hold. The source has just 10 bytes, yet the
    // answer is TooLarge and not SourceShort, so the length must be judged before reading, and
    // before the header is written.
    EXPECT_EQ(vyr::compress_stream(source, std::uint64_t{1} << 32, sink),
              vyr::CodecStatus::TooLarge);
    EXPECT_TRUE(out.empty());
}

// Bit streams worked out by hand from the initial tree (leaves paired in order, 269 symbols,
// root 536) and the fixed distance code.
struct ExactCase {
    const char* name;
    Bytes input;
    // Five header bytes followed by the first code bytes. It may stop before the real stream does,
    // as only this much is compared.
    Bytes expected_prefix;
};

class CodecExactBytes : public testing::TestWithParam<ExactCase> {};

TEST_P(CodecExactBytes, MatchesTheHandWorkedStream) {
    const Bytes packed = compress(GetParam().input);
    const Bytes& want = GetParam().expected_prefix;
    // std::equal reads want.size() bytes from packed without knowing where packed ends, so a
    // shorter stream must stop here.
    ASSERT_GE(packed.size(), want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), packed.begin()));
}

// The spaces case shows how codes cross byte edges, high bit first. F2 is the first match code,
// 11110010. Then 07 79 00 is 00000111 01111001 00000000: nine bits 000001110 for distance 14,
// eight bits 11110010 for the second match, and the first seven bits of its distance. The two-byte
// case is simpler, with each code filling one byte: 27, then F2.
INSTANTIATE_TEST_SUITE_P(
    Examples, CodecExactBytes,
    testing::Values(
        // 'A' (65) sits at depth 8: path bits 00100111.
        ExactCase{"one_literal", {'A'}, {0x1F, 0x00, 0x00, 0x00, 0x01, 0x27}},
        // After one 'A' its leaf has swapped with leaf 268 (the last leaf of count 1), so the
        // second 'A' takes that leaf's code 11110010.
        ExactCase{"literal_after_swap", {'A', 'A'}, {0x1F, 0x00, 0x00, 0x00, 0x02, 0x27, 0xF2}},
        // Spaces match the initial dictionary: a 15-byte match (symbol 268, code 11110010) at
        // distance 14 (000 001110), then another at distance 0 (000 000000).
        ExactCase{"spaces_match_the_dictionary",
                  Bytes(100, ' '),
                  {0x1F, 0x00, 0x00, 0x00, 0x64, 0xF2, 0x07, 0x79, 0x00}},
        // The length is stored most significant byte first.
        ExactCase{"length_is_big_endian", Bytes(258, 'q'), {0x1F, 0x00, 0x00, 0x01, 0x02}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Whole streams against an independent plain encoder (byte-by-byte comparisons, linear
// searches, one bit at a time): any difference in the match finder's choices or in the
// adaptive code's bookkeeping changes these.
TEST(CodecExactBytes, LongStreamsMatchThePlainEncoder) {
    const struct {
        const char* name;
        Bytes input;
        std::size_t size;
        std::uint64_t hash;
    } cases[] = {
        {"text", text_like(300000, 77), 64807, 0x0fd60e6a8ca345ffu},
        {"four_letters", small_alphabet(100000, 78), 31000, 0x1919e14c146975f9u},
    };
    for (const auto& c : cases) {
        for (const auto way : {vyr::codec_detail::CompressWay::OneThread,
                               vyr::codec_detail::CompressWay::SplitTrees}) {
            vyr::MemorySource source(c.input);
            Bytes packed;
            vyr::VectorSink sink(packed);
            ASSERT_EQ(vyr::codec_detail::compress_stream_by(source, c.input.size(), sink, way),
                      vyr::CodecStatus::Ok);
            EXPECT_EQ(packed.size(), c.size) << c.name << " way " << static_cast<int>(way);
            EXPECT_EQ(fnv1a(packed), c.hash) << c.name << " way " << static_cast<int>(way);
        }
    }
}

// Six is the five header bytes plus one, so the first code for either value takes at most 8 bits.
TEST(CodecExactBytes, OneByteIsTheHeaderAndOneCode) {
    EXPECT_EQ(compress({0x41}).size(), 6u);
    EXPECT_EQ(compress({0xFF}).size(), 6u);
}

// 100 spaces are six matches of 15 and one of 10. At the opening cost of 17 bits each, 8 for the
// length symbol and 9 for the distance, that makes 119 bits, or 15 bytes, and 20 with the header.
TEST(CodecExactBytes, HundredSpacesTakeAFewBytes) {
    const Bytes packed = compress(Bytes(100, ' '));
    EXPECT_LE(packed.size(), 20u);
}

// Empty input is reported by its own status, yet a header is still written. That header has length
// zero, which expand_bytes rejects as BadHeader.
TEST(CodecExactBytes, EmptyInputLeavesTheFiveByteHeader) {
    Bytes out;
    EXPECT_EQ(vyr::compress_bytes({}, out), vyr::CodecStatus::EmptyInput);
    EXPECT_EQ(out, (Bytes{0x1F, 0, 0, 0, 0}));
}

struct BadStreamCase {
    const char* name;
    Bytes stream;
    vyr::CodecStatus expected;
};

class CodecBadStreams : public testing::TestWithParam<BadStreamCase> {};

TEST_P(CodecBadStreams, FailWithoutOutput) {
    Bytes out;
    EXPECT_EQ(vyr::expand_bytes(GetParam().stream, out), GetParam().expected);
    EXPECT_TRUE(out.empty());
}

// The wrong_mark and zero_length streams are the valid one_literal stream with a single header
// byte changed, so each failure has one cause. The length bound is 12 bytes for each code byte:
// one code byte allows 12, so 13 is refused, and five allow 60 against the 4294967295 claimed.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodecBadStreams,
    testing::Values(
        BadStreamCase{"nothing", {}, vyr::CodecStatus::BadHeader},
        BadStreamCase{"short_header", {0x1F, 0x00, 0x00}, vyr::CodecStatus::BadHeader},
        BadStreamCase{"wrong_mark", {0x1E, 0x00, 0x00, 0x00, 0x01, 0x27}, vyr::CodecStatus::BadHeader},
        BadStreamCase{"zero_length", {0x1F, 0x00, 0x00, 0x00, 0x00, 0x27}, vyr::CodecStatus::BadHeader},
        // 4 GB claimed by five code bytes: refused before any output.
        BadStreamCase{"huge_length", {0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5},
                      vyr::CodecStatus::LengthTooLarge},
        // Just past what one code byte can produce (12 bytes).
        BadStreamCase{"length_past_the_bound", {0x1F, 0x00, 0x00, 0x00, 13, 0x00},
                      vyr::CodecStatus::LengthTooLarge}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Truncated still delivers a full-size buffer, so callers cannot detect a cut from the size and
// must look at the status. At 12 bytes of output at most for each code byte, the 40 lost bytes
// account for about 480 of the 50000, which leaves the 40000 compared below well before the cut.
TEST(CodecBadStreams, CutShortStreamStillGivesTheStoredLength) {
    const Bytes input = text_like(50000, 21);
    Bytes packed = compress(input);
    packed.resize(packed.size() - 40);
    Bytes back;
    EXPECT_EQ(vyr::expand_bytes(packed, back), vyr::CodecStatus::Truncated);
    ASSERT_EQ(back.size(), input.size());
    // Everything before the cut comes back right.
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 40000, input.begin()));
}

// Cut at every length: the bit reader runs out in the middle of a word at each of its
// positions. Whole-block reads refill a word at a time and one-byte reads byte by byte; both
// give the same bytes and status. Every cut gives the stored length (or refuses a length the
// rest cannot give), and what the cut holds comes back right: a symbol and its distance take
// at most 37 bits, and every one of them gives at least one byte.
TEST(CodecBadStreams, EveryCutGivesTheStoredLengthAndKeepsWhatItHolds) {
    for (const auto& [name, input] : {std::pair{"text", text_like(6000, 25)},
                                      std::pair{"four_letters", small_alphabet(3000, 26)}}) {
        const Bytes packed = compress(input);
        for (std::size_t cut = vyr::kCodecHeaderSize; cut < packed.size(); ++cut) {
            const Bytes damaged(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
            Bytes back;
            const vyr::CodecStatus status = vyr::expand_bytes(damaged, back);
            Bytes trickled;
            TrickleSource slow(damaged);
            vyr::VectorSink slow_sink(trickled);
            EXPECT_EQ(vyr::expand_stream(slow, slow_sink), status) << name << " cut " << cut;
            EXPECT_TRUE(trickled == back) << name << " cut " << cut;
            const std::size_t code_bits = 8 * (cut - vyr::kCodecHeaderSize);
            if (input.size() > 12 * (cut - vyr::kCodecHeaderSize)) {
                EXPECT_EQ(status, vyr::CodecStatus::LengthTooLarge) << name << " cut " << cut;
                EXPECT_LE(back.size(), input.size()) << name << " cut " << cut;
                continue;
            }
            ASSERT_EQ(status, vyr::CodecStatus::Truncated) << name << " cut " << cut;
            ASSERT_EQ(back.size(), input.size()) << name << " cut " << cut;
            const auto good = static_cast<std::size_t>(
                std::mismatch(back.begin(), back.end(), input.begin()).first - back.begin());
            EXPECT_GE(good, code_bits / 37) << name << " cut " << cut;
        }
        Bytes whole;
        EXPECT_EQ(vyr::expand_bytes(packed, whole), vyr::CodecStatus::Ok) << name;
        EXPECT_TRUE(whole == input) << name;
    }
}

// Expansion ends at the stored length, not at the end of the data.
TEST(CodecBadStreams, BytesAfterTheStreamAreIgnored) {
    const Bytes input = text_like(3000, 22);
    Bytes packed = compress(input);
    packed.insert(packed.end(), {0xAB, 0xCD, 0xEF});
    Bytes back;
    EXPECT_EQ(vyr::expand_bytes(packed, back), vyr::CodecStatus::Ok);
    EXPECT_TRUE(back == input);
}

// The seed is fixed, so a failing round number can be run again with the same damage. Of the 300
// rounds, 100 are cut short, 60 get a changed length byte and 20 get both.
TEST(CodecBadStreams, DamagedStreamsStayWithinTheirBounds) {
    const Bytes input = text_like(4000, 23);
    const Bytes packed = compress(input);
    std::mt19937 rng(24);
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = packed;
        const int flips = 1 + static_cast<int>(rng() % 8);
        for (int f = 0; f < flips; ++f) {
            // Starting at index 5 leaves the header intact, so the damage reaches the decoder and
            // is not stopped by the mark check. Two flips can hit the same bit and cancel out,
            // which is why no round insists on an error.
            damaged[5 + rng() % (damaged.size() - 5)] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        }
        // Leaves between 5 bytes and one less than the full size. The header must survive, because
        // stored_length reads it and the last check subtracts 5 from the size. A cut to exactly 5
        // makes that bound zero, so no output is allowed.
        if (round % 3 == 0) damaged.resize(5 + rng() % (damaged.size() - 5));
        if (round % 5 == 0) damaged[1 + rng() % 4] = static_cast<std::uint8_t>(rng());
        Bytes back;
        const vyr::CodecStatus status = vyr::expand_bytes(damaged, back);
        const std::uint64_t claimed = stored_length(damaged);
        // These two statuses promise exactly the stored length, even when the content is wrong.
        // For the others the stored length is just an upper limit.
        if (status == vyr::CodecStatus::Ok || status == vyr::CodecStatus::Truncated) {
            EXPECT_EQ(back.size(), claimed) << "round " << round;
        } else {
            EXPECT_LE(back.size(), claimed) << "round " << round;
        }
        EXPECT_LE(back.size(), 12 * (damaged.size() - 5)) << "round " << round;
    }
}

// Files on disk, each test in its own folder.
class CodecFiles : public testing::Test {
protected:
    // The random number keeps test processes running side by side apart, and the counter does the
    // same for tests within one process. Any folder already under that name is removed so that
    // each test starts empty.
    void SetUp() override {
        static std::atomic<int> serial{0};
        dir_ = fs::temp_directory_path() / ("vyr-codec-test-" + std::to_string(std::random_device{}()) +
                                            "-" + std::to_string(serial++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path path(const char* name) const { return dir_ / name; }

    static void write(const fs::path& p, const Bytes& bytes) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the codec opens it. Binary mode prevents newline translation, which would alter packed
        // bytes on some platforms.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The stream buffer iterator takes every byte, whitespace included. A file that cannot be
    // opened reads as empty, so tests that expect an empty file also check that it exists.
    static Bytes read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
};

TEST_F(CodecFiles, CompressAndExpandRoundTrip) {
    const Bytes input = text_like(258, 31);
    write(path("plain"), input);
    EXPECT_EQ(vyr::compress_file(path("plain"), path("packed")), 1);
    const Bytes packed = read(path("packed"));
    ASSERT_GE(packed.size(), 5u);
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 5), (Bytes{0x1F, 0x00, 0x00, 0x01, 0x02}));
    EXPECT_EQ(vyr::expand_file(path("packed"), path("back")), 1);
    EXPECT_EQ(read(path("back")), input);
}

// The source has to be found readable before the destination is opened for writing, or the old
// contents would already be gone.
TEST_F(CodecFiles, MissingSourceLeavesTheDestinationAlone) {
    write(path("dest"), bytes_of("keep me"));
    EXPECT_EQ(vyr::compress_file(path("missing"), path("dest")), 0);
    EXPECT_EQ(vyr::expand_file(path("missing"), path("dest")), 0);
    EXPECT_EQ(read(path("dest")), bytes_of("keep me"));
}

TEST_F(CodecFiles, DestinationThatCannotBeCreatedFails) {
    write(path("plain"), bytes_of("some text"));
    EXPECT_EQ(vyr::compress_file(path("plain"), path("no-such-folder/out")), 0);
    write(path("packed"), compress(bytes_of("some text")));
    EXPECT_EQ(vyr::expand_file(path("packed"), path("no-such-folder/out")), 0);
}

// A result of 0 does not mean that nothing was written: compress_file leaves the bare header.
// Expanding that header fails too, and unlike a missing source it empties the existing
// destination.
TEST_F(CodecFiles, EmptySourceLeavesTheHeaderAndDoesNotExpand) {
    write(path("empty"), {});
    EXPECT_EQ(vyr::compress_file(path("empty"), path("packed")), 0);
    EXPECT_EQ(read(path("packed")), (Bytes{0x1F, 0, 0, 0, 0}));
    write(path("out"), bytes_of("old contents"));
    EXPECT_EQ(vyr::expand_file(path("packed"), path("out")), 0);
    EXPECT_TRUE(fs::exists(path("out")));
    EXPECT_EQ(fs::file_size(path("out")), 0u);
}

TEST_F(CodecFiles, ExpandRefusalsLeaveAnEmptyDestination) {
    // A real stream whose stored length is one byte more than its code can ever produce.
    Bytes overclaimed = compress(text_like(200000, 35));
    // Only the length is changed, so the code itself remains sound. For example, 43000 code bytes
    // can give 516000 at most, and the claim becomes 516001. The loop below stores it most
    // significant byte first, with shifts of 24, 16, 8 and 0.
    const auto claim = static_cast<std::uint32_t>(12 * (overclaimed.size() - 5) + 1);
    for (int i = 0; i < 4; ++i) overclaimed[1 + i] = static_cast<std::uint8_t>(claim >> (24 - 8 * i));
    const struct {
        const char* name;
        Bytes content;
    } cases[] = {
        {"wrong_mark", bytes_of("PK\x03\x04 not ours")},
        {"short_header", {0x1F, 0x00}},
        {"four_gigabytes_in_ten_bytes", {0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 2, 3, 4}},
        {"length_past_what_the_code_can_give", overclaimed},
    };
    for (const auto& c : cases) {
        write(path("in"), c.content);
        // Refilled for every case, so a size of zero proves that this call emptied the file and
        // not an earlier one.
        write(path("out"), bytes_of("old contents"));
        EXPECT_EQ(vyr::expand_file(path("in"), path("out")), 0) << c.name;
        EXPECT_TRUE(fs::exists(path("out"))) << c.name;
        EXPECT_EQ(fs::file_size(path("out")), 0u) << c.name;
    }
}

TEST_F(CodecFiles, CutShortFileExpandsToTheStoredLength) {
    const Bytes input = text_like(30000, 32);
    Bytes packed = compress(input);
    packed.resize(packed.size() - 10);
    write(path("cut"), packed);
    // A cut file counts as success at this level, although expand_bytes reports Truncated for a
    // cut stream. The caller gets a file of the stored length and no sign that its end is
    // unreliable.
    EXPECT_EQ(vyr::expand_file(path("cut"), path("out")), 1);
    EXPECT_EQ(fs::file_size(path("out")), input.size());
}

TEST_F(CodecFiles, SourceAsItsOwnDestinationIsRefusedUntouched) {
    const Bytes input = text_like(5000, 33);
    write(path("same"), input);
    EXPECT_EQ(vyr::compress_file(path("same"), path("same")), 0);
    EXPECT_EQ(read(path("same")), input);
    write(path("packed"), compress(input));
    // The extra "." spells the same file differently, so comparing path text would miss it.
    // Opening the destination would truncate the source before it had been read.
    EXPECT_EQ(vyr::expand_file(path("packed"), dir_ / "." / "packed"), 0);
    EXPECT_EQ(read(path("packed")), compress(input));
}

TEST_F(CodecFiles, FailedWriteGivesZero) {
    // On Linux this device opens normally and fails each write for lack of space, so the error
    // appears only when data is written or flushed. Results that ignore a late flush error would
    // wrongly give 1.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    write(path("plain"), text_like(200000, 34));
    EXPECT_EQ(vyr::compress_file(path("plain"), "/dev/full"), 0);
    write(path("packed"), compress(text_like(200000, 34)));
    EXPECT_EQ(vyr::expand_file(path("packed"), "/dev/full"), 0);
}


// A plain decoder to hold the codec's against: one bit at a time down the adaptive tree, linear
// searches and byte-by-byte copies. Its output and status for any stream are what
// expand_bytes() must give.
class PlainDecoder {
public:
    // Expands `stream` (header included); Ok, Truncated (bits past the end taken as zeros)
    // or LengthTooLarge (refused by the size bound, no output).
    vyr::CodecStatus expand(const Bytes& stream, Bytes& out) {
        out.clear();
        const std::uint64_t length = stored_length(stream);
        const std::size_t code_bytes = stream.size() - vyr::kCodecHeaderSize;
        if (length > 12 * std::uint64_t{code_bytes}) return vyr::CodecStatus::LengthTooLarge;
        stream_ = &stream;
        bit_ = 8 * vyr::kCodecHeaderSize;
        reset_tree();
        std::vector<std::uint8_t> ring(kRingSize, ' ');
        std::fill(ring.begin() + kFirst, ring.end(), std::uint8_t{0});
        unsigned r = kFirst;
        while (out.size() < length) {
            const unsigned symbol = decode_symbol();
            if (symbol < 256) {
                out.push_back(static_cast<std::uint8_t>(symbol));
                ring[r] = static_cast<std::uint8_t>(symbol);
                r = (r + 1) % kRingSize;
                continue;
            }
            const unsigned distance = decode_distance();
            unsigned from = (r + kRingSize - distance - 1) % kRingSize;
            for (unsigned k = 0; k < symbol - 253 && out.size() < length; ++k) {
                const std::uint8_t b = ring[from];
                out.push_back(b);
                ring[r] = b;
                r = (r + 1) % kRingSize;
                from = (from + 1) % kRingSize;
            }
        }
        return bit_ > 8 * stream.size() ? vyr::CodecStatus::Truncated : vyr::CodecStatus::Ok;
    }

private:
    static constexpr unsigned kRingSize = 4096;
    static constexpr unsigned kFirst = 4096 - 15;
    static constexpr unsigned kLeaves = 269;
    static constexpr unsigned kTreeSize = 2 * kLeaves - 1;
    static constexpr unsigned kTop = kTreeSize - 1;

    unsigned bit() {
        const std::size_t byte = bit_ / 8;
        const unsigned b = byte < stream_->size() ? ((*stream_)[byte] >> (7 - bit_ % 8)) & 1u : 0u;
        ++bit_;
        return b;
    }

    void reset_tree() {
        freq_.assign(kTreeSize, 0);
        son_.assign(kTreeSize, 0);
        up_.assign(kTreeSize + kLeaves, 0);
        for (unsigned i = 0; i < kLeaves; ++i) {
            freq_[i] = 1;
            son_[i] = i + kTreeSize;
            up_[i + kTreeSize] = i;
        }
        for (unsigned i = 0, j = kLeaves; j < kTreeSize; i += 2, ++j) {
            freq_[j] = freq_[i] + freq_[i + 1];
            son_[j] = i;
            up_[i] = up_[i + 1] = j;
        }
    }

    // Leaves keep half their counts (rounded up); the inner nodes are made again, each placed
    // after every node whose count is not larger.
    void rescale() {
        std::vector<unsigned> leaf_freq;
        std::vector<unsigned> leaf_son;
        for (unsigned i = 0; i < kTreeSize; ++i) {
            if (son_[i] >= kTreeSize) {
                leaf_freq.push_back((freq_[i] + 1) / 2);
                leaf_son.push_back(son_[i]);
            }
        }
        std::vector<unsigned> f = leaf_freq;
        std::vector<unsigned> s = leaf_son;
        for (unsigned i = 0; f.size() < kTreeSize; i += 2) {
            const unsigned sum = f[i] + f[i + 1];
            std::size_t k = f.size();
            while (k > 0 && sum < f[k - 1]) --k;
            f.insert(f.begin() + static_cast<std::ptrdiff_t>(k), sum);
            s.insert(s.begin() + static_cast<std::ptrdiff_t>(k), i);
        }
        freq_ = f;
        son_ = s;
        for (unsigned i = 0; i < kTreeSize; ++i) {
            up_[son_[i]] = i;
            if (son_[i] < kTreeSize) up_[son_[i] + 1] = i;
        }
    }

    void count(unsigned symbol) {
        if (freq_[kTop] == 0x8000) rescale();
        unsigned c = up_[symbol + kTreeSize];
        for (;;) {
            const unsigned k = ++freq_[c];
            if (c != kTop && k > freq_[c + 1]) {
                unsigned l = c + 1;
                while (l + 1 < kTreeSize && freq_[l + 1] < k) ++l;
                std::swap(freq_[c], freq_[l]);
                const unsigned i = son_[c];
                const unsigned j = son_[l];
                up_[i] = l;
                if (i < kTreeSize) up_[i + 1] = l;
                up_[j] = c;
                if (j < kTreeSize) up_[j + 1] = c;
                son_[l] = i;
                son_[c] = j;
                c = l;
            }
            if (c == kTop) return;
            c = up_[c];
        }
    }

    unsigned decode_symbol() {
        unsigned c = son_[kTop];
        while (c < kTreeSize) c = son_[c + bit()];
        const unsigned symbol = c - kTreeSize;
        count(symbol);
        return symbol;
    }

    // The upper six bits in a prefix code of 3 to 8 bits (1, 3, 8, 12, 24 and 16 values of
    // each length, in increasing code order), then six bits as they are.
    unsigned decode_distance() {
        static constexpr unsigned kPerLength[] = {1, 3, 8, 12, 24, 16};
        unsigned code = 0;
        unsigned first_code = 0;
        unsigned first_value = 0;
        for (unsigned len = 1;; ++len) {
            code = (code << 1) | bit();
            if (len >= 3) {
                const unsigned n = kPerLength[len - 3];
                if (code - first_code < n) {
                    const unsigned upper = first_value + code - first_code;
                    unsigned low = 0;
                    for (int i = 0; i < 6; ++i) low = (low << 1) | bit();
                    return (upper << 6) | low;
                }
                first_code = (first_code + n) << 1;
                first_value += n;
            } else {
                first_code <<= 1;
            }
        }
    }

    const Bytes* stream_ = nullptr;
    std::size_t bit_ = 0;
    std::vector<unsigned> freq_;
    std::vector<unsigned> son_;
    std::vector<unsigned> up_;
};

// Inputs under which the codes near the root keep changing: few symbols whose counts overtake
// each other, counts halved over and over in long streams, and symbols taking turns at being
// the commonest. The codec's decoder keeps derived state about the top of the tree; each
// stream must expand as the plain decoder expands it, and back to the input.
TEST(CodecExpand, StreamsWhoseTopCodesMoveExpandAsThePlainDecoder) {
    std::mt19937 rng(31);
    const auto pattern = [&](std::size_t n, auto pick) {
        Bytes out(n);
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(pick(i));
        return out;
    };
    const struct {
        const char* name;
        Bytes input;
    } cases[] = {
        {"two_letters_at_random", pattern(200000, [&](std::size_t) { return 'a' + rng() % 2; })},
        {"three_letters_taking_turns_as_commonest",
         pattern(300000, [&](std::size_t i) {
             const unsigned lead = static_cast<unsigned>(i / 5000) % 3;
             return 'x' + (rng() % 4 == 0 ? rng() % 3 : lead);
         })},
        {"sixteen_symbols_with_drifting_weights",
         pattern(400000, [&](std::size_t i) {
             const unsigned shift = static_cast<unsigned>(i / 20000);
             const unsigned g = static_cast<unsigned>(std::countr_zero(rng() | 0x8000u));
             return static_cast<unsigned char>((g + shift) % 16);
         })},
        {"literals_against_matches_in_bursts",
         pattern(300000, [&](std::size_t i) {
             return (i / 3000) % 2 == 0 ? static_cast<unsigned>(rng() % 256) : 'm' + (i % 7);
         })},
        {"one_symbol_then_all_others", [&] {
             Bytes b(100000, 'q');
             for (int k = 0; k < 40; ++k) {
                 for (int v = 0; v < 256; ++v) b.push_back(static_cast<std::uint8_t>(v));
             }
             return b;
         }()},
        {"word_salad", text_like(500000, 32)},
        // Long enough for the rarer turns: two exchanges in one count, the first near the
        // root, the second's climb then reaching the top levels.
        {"four_letters_through_many_halvings", small_alphabet(600000, 35)},
        {"skewed_symbols_through_many_halvings",
         pattern(600000, [&](std::size_t) {
             return static_cast<unsigned>(std::countr_zero(rng() | 0x1000u)) * 7;
         })},
    };
    for (const auto& c : cases) {
        const Bytes packed = compress(c.input);
        Bytes plain;
        ASSERT_EQ(PlainDecoder().expand(packed, plain), vyr::CodecStatus::Ok) << c.name;
        ASSERT_TRUE(plain == c.input) << c.name << ": the plain decoder disagrees with the encoder";
        Bytes back;
        EXPECT_EQ(vyr::expand_bytes(packed, back), vyr::CodecStatus::Ok) << c.name;
        EXPECT_TRUE(back == c.input) << c.name;
    }
}

// Streams that no encoder made: every bit pattern walks the tree somewhere, long and short
// codes alike, and the tree changes shape as arbitrary symbols are counted.
TEST(CodecExpand, ArbitraryBitStreamsExpandAsThePlainDecoder) {
    std::mt19937 rng(33);
    for (int round = 0; round < 60; ++round) {
        const std::size_t code_bytes = 1 + rng() % (round < 40 ? 400 : 40000);
        Bytes stream = {0x1F, 0, 0, 0, 0};
        const std::uint64_t length = 1 + rng() % (12 * code_bytes);
        for (int k = 0; k < 4; ++k) stream[1 + k] = static_cast<std::uint8_t>(length >> (24 - 8 * k));
        // Some rounds lean towards ones or zeros, reaching the deep and the shallow leaves.
        const unsigned bias = round % 3;
        for (std::size_t i = 0; i < code_bytes; ++i) {
            unsigned b = rng() & 0xFF;
            if (bias == 1) b |= rng() & 0xFF;
            if (bias == 2) b &= rng() & 0xFF;
            stream.push_back(static_cast<std::uint8_t>(b));
        }
        Bytes plain;
        const vyr::CodecStatus expected = PlainDecoder().expand(stream, plain);
        Bytes back;
        EXPECT_EQ(vyr::expand_bytes(stream, back), expected) << "round " << round;
        EXPECT_TRUE(back == plain) << "round " << round << ": " << back.size() << " bytes";
    }
}

// The split way (two threads finding matches, each in its own trees) against the one-thread
// way: the same bytes and the same status for any input and any misbehaving source or sink.
using vyr::codec_detail::CompressWay;
constexpr std::size_t kBlock = vyr::codec_detail::kSplitBlock;

struct WayResult {
    vyr::CodecStatus status;
    Bytes packed;
};

WayResult compress_by(vyr::ByteSource& source, std::uint64_t length, CompressWay way) {
    WayResult r{};
    vyr::VectorSink sink(r.packed);
    r.status = vyr::codec_detail::compress_stream_by(source, length, sink, way);
    return r;
}

// Text with long runs of one byte between its words: runs make strings that agree in all
// fifteen bytes, which replace their tree's node rather than join the tree.
Bytes runs_in_text(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < n) {
        const Bytes words = text_like(50 + rng() % 400, rng());
        out.insert(out.end(), words.begin(), words.end());
        out.insert(out.end(), 16 + rng() % 3000, static_cast<std::uint8_t>("x \\0"[rng() % 3]));
    }
    out.resize(n);
    return out;
}

// One byte value nearly everywhere: whichever finder keeps its tree does nearly all walks.
Bytes one_value_nearly_everywhere(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = rng() % 40 == 0 ? static_cast<std::uint8_t>(rng()) : std::uint8_t{'e'};
    return out;
}

// A first block of text and then bytes it never showed: the trees are shared out by the
// first block, and everything after must still be found.
Bytes first_block_unlike_the_rest() {
    Bytes out = text_like(kBlock, 103);
    const Bytes noise = random_bytes(100000, 104);
    out.insert(out.end(), noise.begin(), noise.end());
    for (int round = 0; round < 200; ++round) {
        for (int v = 255; v >= 0; --v) out.push_back(static_cast<std::uint8_t>(v));
    }
    out.insert(out.end(), 70000, 0);
    return out;
}

TEST(CodecSplitWay, GivesTheOneThreadBytes) {
    const struct {
        const char* name;
        Bytes input;
        std::size_t step;  // bytes per source read; 0: whatever is asked for
    } cases[] = {
        {"text_past_the_thread_threshold", text_like(600000, 101), 0},
        {"one_value_nearly_everywhere", one_value_nearly_everywhere(300000, 105), 0},
        {"zeros_only", Bytes(300000, 0), 0},
        {"long_runs_between_text", runs_in_text(400000, 106), 0},
        {"random_bytes", random_bytes(300000, 107), 0},
        {"four_letters", small_alphabet(300000, 108), 0},
        {"first_block_unlike_the_rest", first_block_unlike_the_rest(), 0},
        {"ending_one_before_a_block_edge", text_like(20 * kBlock - 1, 109), 0},
        {"ending_on_a_block_edge", text_like(20 * kBlock, 110), 0},
        {"ending_one_past_a_block_edge", text_like(20 * kBlock + 1, 111), 0},
        {"ending_a_lookahead_past_a_block_edge", small_alphabet(20 * kBlock + 14, 112), 0},
        {"ending_in_the_middle_of_a_block", text_like(20 * kBlock + kBlock / 2 + 3, 113), 0},
        {"one_block", text_like(kBlock, 114), 0},
        {"shorter_than_a_block", text_like(1000, 115), 0},
        {"shorter_than_the_lookahead", bytes_of("abcab"), 0},
        {"one_byte", {0x41}, 0},
        {"text_read_seven_bytes_at_a_time", text_like(300000, 116), 7},
        {"text_read_a_block_and_one_at_a_time", text_like(300000, 117), kBlock + 1},
        {"runs_read_in_odd_steps", runs_in_text(300000, 118), 65537},
    };
    for (const auto& c : cases) {
        vyr::MemorySource one_in(c.input);
        const WayResult one = compress_by(one_in, c.input.size(), CompressWay::OneThread);
        ASSERT_EQ(one.status, vyr::CodecStatus::Ok) << c.name;
        WayResult split;
        if (c.step == 0) {
            vyr::MemorySource split_in(c.input);
            split = compress_by(split_in, c.input.size(), CompressWay::SplitTrees);
        } else {
            StepSource split_in(c.input, c.step);
            split = compress_by(split_in, c.input.size(), CompressWay::SplitTrees);
        }
        ASSERT_EQ(split.status, vyr::CodecStatus::Ok) << c.name;
        EXPECT_TRUE(split.packed == one.packed)
            << c.name << ": " << split.packed.size() << " bytes against " << one.packed.size();
        Bytes plain;
        EXPECT_EQ(PlainDecoder().expand(split.packed, plain), vyr::CodecStatus::Ok) << c.name;
        EXPECT_TRUE(plain == c.input) << c.name;
    }
}

// Gives the first `good` bytes of its input and then ends, failing (as a broken disk) or not
// (as a file cut short), or throws.
class EndingSource final : public vyr::ByteSource {
public:
    enum class Ending { Short, Fails, Throws };
    EndingSource(const Bytes& bytes, std::size_t good, Ending ending)
        : bytes_(bytes), good_(good), ending_(ending) {}
    std::size_t read(std::span<std::uint8_t> buffer) override {
        const std::size_t n = std::min(buffer.size(), good_ - pos_);
        if (n == 0) {
            if (ending_ == Ending::Throws) throw std::runtime_error("source broke");
            failed_ = ending_ == Ending::Fails;
            return 0;
        }
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buffer.begin());
        pos_ += n;
        return n;
    }
    bool failed() const override { return failed_; }

private:
    const Bytes& bytes_;
    std::size_t good_;
    Ending ending_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

TEST(CodecSplitWay, SourceEndingEarlyGivesTheOneThreadStatusAndBytes) {
    using Ending = EndingSource::Ending;
    const Bytes input = text_like(600000, 120);
    const struct {
        const char* name;
        std::size_t good;
        Ending ending;
        vyr::CodecStatus expected;
    } cases[] = {
        {"nothing_at_all", 0, Ending::Short, vyr::CodecStatus::SourceShort},
        {"short_in_the_first_block", 5000, Ending::Short, vyr::CodecStatus::SourceShort},
        {"short_in_the_middle_of_a_block", 5 * kBlock + 100, Ending::Short, vyr::CodecStatus::SourceShort},
        {"short_on_a_block_edge", 5 * kBlock, Ending::Short, vyr::CodecStatus::SourceShort},
        {"short_by_one_byte", input.size() - 1, Ending::Short, vyr::CodecStatus::SourceShort},
        {"failing_at_once", 0, Ending::Fails, vyr::CodecStatus::ReadError},
        {"failing_in_the_middle_of_a_block", 9 * kBlock + 7, Ending::Fails, vyr::CodecStatus::ReadError},
        {"failing_on_a_block_edge", 12 * kBlock, Ending::Fails, vyr::CodecStatus::ReadError},
    };
    for (const auto& c : cases) {
        EndingSource one_in(input, c.good, c.ending);
        const WayResult one = compress_by(one_in, input.size(), CompressWay::OneThread);
        EndingSource split_in(input, c.good, c.ending);
        const WayResult split = compress_by(split_in, input.size(), CompressWay::SplitTrees);
        EXPECT_EQ(one.status, c.expected) << c.name;
        EXPECT_EQ(split.status, c.expected) << c.name;
        EXPECT_TRUE(split.packed == one.packed) << c.name;
        // What the source gave is coded, and nothing more: under the length it gave, the
        // stream expands to exactly those bytes.
        if (c.good == 0) {
            EXPECT_EQ(split.packed.size(), vyr::kCodecHeaderSize) << c.name;
            continue;
        }
        Bytes relabelled = split.packed;
        for (int i = 0; i < 4; ++i) relabelled[1 + i] = static_cast<std::uint8_t>(c.good >> (24 - 8 * i));
        Bytes back;
        EXPECT_EQ(vyr::expand_bytes(relabelled, back), vyr::CodecStatus::Ok) << c.name;
        EXPECT_TRUE(back == Bytes(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(c.good)))
            << c.name;
    }
}

// A source that throws part way: the call ends with its exception, the finders stopped.
TEST(CodecSplitWay, SourceThrowingPartWayEndsTheCall) {
    const Bytes input = text_like(600000, 121);
    for (const std::size_t good : {std::size_t{0}, std::size_t{100}, 3 * kBlock + 5, 30 * kBlock}) {
        EndingSource source(input, good, EndingSource::Ending::Throws);
        Bytes out;
        vyr::VectorSink sink(out);
        EXPECT_THROW(vyr::codec_detail::compress_stream_by(source, input.size(), sink,
                                                          CompressWay::SplitTrees),
                     std::runtime_error)
            << good;
    }
}

TEST(CodecSplitWay, SinkFailingPartWayIsReported) {
    const Bytes input = text_like(600000, 122);
    // Up to the last byte: the final flush fails.
    const std::size_t all_but_one = compress(input).size() - 1;
    for (const std::size_t room : {std::size_t{0}, std::size_t{5}, std::size_t{20000}, all_but_one}) {
        vyr::MemorySource refusing_in(input);
        ShortSink refusing(room, false);
        EXPECT_EQ(vyr::codec_detail::compress_stream_by(refusing_in, input.size(), refusing,
                                                       CompressWay::SplitTrees),
                  vyr::CodecStatus::WriteError)
            << room;
        vyr::MemorySource throwing_in(input);
        ShortSink throwing(room, true);
        EXPECT_THROW(vyr::codec_detail::compress_stream_by(throwing_in, input.size(), throwing,
                                                          CompressWay::SplitTrees),
                     std::runtime_error)
            << room;
    }
}

// Expansion splits into a decoding and a writing thread for long streams on more than one
// core, and stays in one thread otherwise. Both ways are forced here, whatever the machine,
// and must give the sink the same bytes and end with the same status; the streams are all
// long enough for the threaded way to be the one chosen on its own.
using vyr::codec_detail::ExpandThreads;

// Hands out a stream in reads of up to `step` bytes and counts what it handed out; from
// `fail_at` bytes on it reports a read error.
class CountingSource final : public vyr::ByteSource {
public:
    CountingSource(const Bytes& bytes, std::size_t step, std::size_t fail_at)
        : bytes_(bytes), step_(step), fail_at_(fail_at) {}
    std::size_t read(std::span<std::uint8_t> buffer) override {
        const std::size_t end = std::min(bytes_.size(), fail_at_);
        const std::size_t n = std::min({buffer.size(), step_, end - pos_});
        if (n == 0 && pos_ == fail_at_) failed_ = true;
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buffer.begin());
        pos_ += n;
        return n;
    }
    bool failed() const override { return failed_; }
    std::size_t handed_out() const { return pos_; }

private:
    const Bytes& bytes_;
    std::size_t step_;
    std::size_t fail_at_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// Keeps what it is given up to `room` bytes, then refuses (or throws).
class KeepingSink final : public vyr::ByteSink {
public:
    KeepingSink(std::size_t room, bool throws) : room_(room), throws_(throws) {}
    bool write(std::span<const std::uint8_t> bytes) override {
        ++calls;
        if (bytes.size() > room_) {
            if (throws_) throw std::runtime_error("sink full");
            return false;
        }
        room_ -= bytes.size();
        kept.insert(kept.end(), bytes.begin(), bytes.end());
        return true;
    }
    Bytes kept;
    std::size_t calls = 0;

private:
    std::size_t room_;
    bool throws_;
};

constexpr std::size_t kNoLimit = SIZE_MAX;

struct Expansion {
    vyr::CodecStatus status;
    Bytes bytes;
    std::size_t write_calls;
    std::size_t code_read;  // bytes the source handed out
};

Expansion expand_with(const Bytes& stream, ExpandThreads threads, std::size_t read_step = 1 << 16,
                      std::size_t fail_read_at = kNoLimit, std::size_t sink_room = kNoLimit) {
    CountingSource source(stream, read_step, fail_read_at);
    KeepingSink sink(sink_room, false);
    const vyr::CodecStatus status = vyr::codec_detail::expand_stream_with(source, sink, threads);
    return {status, std::move(sink.kept), sink.calls, source.handed_out()};
}

Bytes with_stored_length(Bytes stream, std::uint64_t length) {
    for (int i = 0; i < 4; ++i) stream[1 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    return stream;
}

// Runs of one byte and short periods repeated: matches at distances under 15 that overlap
// the bytes they make.
Bytes runs_and_short_periods(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < n) {
        const unsigned period = 1 + rng() % 14;
        const unsigned repeat = 20 + rng() % 180;
        Bytes unit(period);
        for (auto& b : unit) b = static_cast<std::uint8_t>('a' + rng() % 26);
        for (unsigned k = 0; k < repeat; ++k) out.push_back(unit[k % period]);
    }
    out.resize(n);
    return out;
}

TEST(CodecExpandThreads, BothWaysGiveTheSameBytesAndStatus) {
    constexpr std::size_t kLong = std::size_t{1} << 19;  // past the threaded threshold
    const Bytes text = text_like(kLong, 101);
    const Bytes packed_text = compress(text);
    const Bytes random = random_bytes(300000, 102);
    const Bytes runs = runs_and_short_periods(kLong, 103);
    const Bytes packed_runs = compress(runs);
    const std::size_t text_code = packed_text.size() - vyr::kCodecHeaderSize;

    // Bit flips in a long stream, some with a cut or a changed length too.
    std::mt19937 rng(104);
    std::vector<Bytes> damaged;
    for (int round = 0; round < 12; ++round) {
        Bytes d = packed_runs;
        for (int f = 0; f < 1 + round % 4; ++f) {
            d[5 + rng() % (d.size() - 5)] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        }
        if (round % 3 == 1) d.resize(d.size() / 2 + rng() % (d.size() / 2));
        if (round % 4 == 2) d = with_stored_length(d, 300000 + rng() % (12 * (d.size() - 5)));
        damaged.push_back(std::move(d));
    }

    const struct {
        const char* name;
        const Bytes* original;  // what Ok or Truncated must give a prefix of, if anything
        Bytes stream;
        std::size_t read_step;
        std::size_t fail_read_at;
        std::size_t sink_room;
        vyr::CodecStatus expected;
    } cases[] = {
        {"plain_text", &text, packed_text, 1 << 16, kNoLimit, kNoLimit, vyr::CodecStatus::Ok},
        {"plain_text_in_odd_reads", &text, packed_text, 4099, kNoLimit, kNoLimit, vyr::CodecStatus::Ok},
        {"random_bytes", &random, compress(random), 1 << 16, kNoLimit, kNoLimit, vyr::CodecStatus::Ok},
        {"runs_overlapping_their_own_output", &runs, packed_runs, 1 << 16, kNoLimit, kNoLimit,
         vyr::CodecStatus::Ok},
        // Stored lengths that end inside the runs' matches, and on a chunk edge.
        {"cut_by_the_stored_length", &runs, with_stored_length(packed_runs, 400007), 1 << 16, kNoLimit,
         kNoLimit, vyr::CodecStatus::Ok},
        {"cut_by_the_stored_length_later", &runs, with_stored_length(packed_runs, 458761), 1 << 16,
         kNoLimit, kNoLimit, vyr::CodecStatus::Ok},
        {"cut_at_a_chunk_edge", &runs, with_stored_length(packed_runs, 6 * 65536), 1 << 16, kNoLimit,
         kNoLimit, vyr::CodecStatus::Ok},
        {"stream_cut_short", &text,
         Bytes(packed_text.begin(), packed_text.end() - static_cast<std::ptrdiff_t>(text_code / 3)),
         1 << 16, kNoLimit, kNoLimit, vyr::CodecStatus::Truncated},
        {"stored_length_too_large", nullptr, with_stored_length(packed_text, 12 * text_code + 1), 1 << 16,
         kNoLimit, kNoLimit, vyr::CodecStatus::LengthTooLarge},
        {"read_failure_part_way", nullptr, packed_text, 1 << 16, text_code / 2, kNoLimit,
         vyr::CodecStatus::ReadError},
        {"read_failure_in_odd_reads", nullptr, packed_text, 777, text_code / 3 + 5, kNoLimit,
         vyr::CodecStatus::ReadError},
        {"sink_refusing_the_first_chunk", nullptr, packed_text, 1 << 16, kNoLimit, 0,
         vyr::CodecStatus::WriteError},
        {"sink_refusing_part_way", nullptr, packed_text, 1 << 16, kNoLimit, 200000,
         vyr::CodecStatus::WriteError},
        {"sink_refusing_the_last_bytes", nullptr, packed_text, 1 << 16, kNoLimit, kLong - 1,
         vyr::CodecStatus::WriteError},
        // The sink refuses a chunk before the source's end shows the length too large;
        // threaded, the decoding may reach that end before it sees the refusal.
        {"sink_refusing_then_length_too_large", nullptr,
         with_stored_length(packed_text, 12 * text_code + 1), 1 << 16, kNoLimit, 200000,
         vyr::CodecStatus::WriteError},
        {"sink_refusing_near_where_the_length_proves_too_large", nullptr,
         with_stored_length(packed_text, 12 * text_code + 1), 1 << 16, kNoLimit, kLong - 2 * 65536 - 1,
         vyr::CodecStatus::WriteError},
    };
    for (const auto& c : cases) {
        const Expansion one =
            expand_with(c.stream, ExpandThreads::One, c.read_step, c.fail_read_at, c.sink_room);
        const Expansion two =
            expand_with(c.stream, ExpandThreads::Two, c.read_step, c.fail_read_at, c.sink_room);
        EXPECT_EQ(one.status, c.expected) << c.name;
        EXPECT_EQ(two.status, one.status) << c.name;
        EXPECT_EQ(two.write_calls, one.write_calls) << c.name;
        EXPECT_TRUE(two.bytes == one.bytes) << c.name << ": " << two.bytes.size() << " against "
                                            << one.bytes.size() << " bytes";
        if (c.original != nullptr) {
            ASSERT_EQ(one.bytes.size(), stored_length(c.stream)) << c.name;
            const std::size_t good = c.expected == vyr::CodecStatus::Ok ? one.bytes.size()
                                                                         : one.bytes.size() / 2;
            EXPECT_TRUE(std::equal(one.bytes.begin(), one.bytes.begin() + static_cast<std::ptrdiff_t>(good),
                                   c.original->begin()))
                << c.name;
        }
    }
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        const Expansion one = expand_with(damaged[i], ExpandThreads::One);
        const Expansion two = expand_with(damaged[i], ExpandThreads::Two);
        EXPECT_EQ(two.status, one.status) << "damaged " << i;
        EXPECT_TRUE(two.bytes == one.bytes) << "damaged " << i;
        const std::uint64_t claimed = stored_length(damaged[i]);
        if (two.status == vyr::CodecStatus::Ok || two.status == vyr::CodecStatus::Truncated) {
            EXPECT_EQ(two.bytes.size(), claimed) << "damaged " << i;
        } else {
            EXPECT_LE(two.bytes.size(), claimed) << "damaged " << i;
        }
        EXPECT_LE(two.bytes.size(), 12 * (damaged[i].size() - 5)) << "damaged " << i;
    }
}

// The one-thread loop hands a chunk over before it reads on, so a read failure just after
// the token that fills a chunk still gives that chunk; so must the writing thread, which
// only learns of the failure afterwards. The source fails at each byte around the first
// place where that chunk goes out.
TEST(CodecExpandThreads, ReadFailureRightAfterAChunkFillsGivesThatChunkEitherWay) {
    for (const auto& [name, input] :
         {std::pair{"text", text_like(std::size_t{1} << 19, 107)},
          std::pair{"runs", runs_and_short_periods(std::size_t{1} << 19, 108)}}) {
        const Bytes packed = compress(input);
        // The first failure point (one-byte reads) at which the first chunk is written.
        std::size_t lo = vyr::kCodecHeaderSize;
        std::size_t hi = packed.size();
        while (hi - lo > 1) {
            const std::size_t mid = (lo + hi) / 2;
            (expand_with(packed, ExpandThreads::One, 1, mid).write_calls > 0 ? hi : lo) = mid;
        }
        for (std::size_t fail_at = hi - 3; fail_at <= hi + 3; ++fail_at) {
            const Expansion one = expand_with(packed, ExpandThreads::One, 1, fail_at);
            const Expansion two = expand_with(packed, ExpandThreads::Two, 1, fail_at);
            EXPECT_EQ(one.status, vyr::CodecStatus::ReadError) << name << " " << fail_at;
            EXPECT_EQ(two.status, one.status) << name << " " << fail_at;
            EXPECT_EQ(two.write_calls, one.write_calls) << name << " " << fail_at;
            EXPECT_TRUE(two.bytes == one.bytes) << name << " " << fail_at;
        }
    }
}

// Once the sink refuses, the decoding side stops soon after rather than decoding the rest
// for nothing: it reads a small share of a long stream, whichever way it runs.
TEST(CodecExpandThreads, RefusingSinkStopsTheDecodingEarly) {
    const Bytes input = text_like(std::size_t{6} << 20, 105);
    const Bytes packed = compress(input);
    for (const auto threads : {ExpandThreads::One, ExpandThreads::Two}) {
        for (const std::size_t room : {std::size_t{0}, std::size_t{1} << 20}) {
            const Expansion e = expand_with(packed, threads, 1 << 16, kNoLimit, room);
            EXPECT_EQ(e.status, vyr::CodecStatus::WriteError) << room;
            EXPECT_LT(e.code_read, packed.size() / 2)
                << (threads == ExpandThreads::Two ? "two" : "one") << " threads, room " << room;
        }
    }
}

// A sink's own exception reaches the caller either way; the writing thread is joined.
TEST(CodecExpandThreads, ThrowingSinkThrowsInTheCaller) {
    const Bytes input = text_like(std::size_t{1} << 19, 106);
    const Bytes packed = compress(input);
    for (const auto threads : {ExpandThreads::One, ExpandThreads::Two}) {
        for (const std::size_t room : {std::size_t{0}, std::size_t{300000}}) {
            vyr::MemorySource source(packed);
            KeepingSink sink(room, true);
            EXPECT_THROW(vyr::codec_detail::expand_stream_with(source, sink, threads), std::runtime_error)
                << room;
        }
    }
}

}  // namespace
