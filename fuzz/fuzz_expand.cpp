// The expander over arbitrary bytes, in memory: whatever the header claims, the output stays
// within the stored length and twelve bytes per code byte; the writing stage on a thread of
// its own gives the same bytes and status as the one-thread loop; and every input
// compresses and expands back to itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "files/codec.h"
#include "files/codec_expand.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);

    std::vector<std::uint8_t> out;
    const vyr::CodecStatus status = vyr::expand_bytes(input, out);
    if (size < vyr::kCodecHeaderSize) {
        if (!out.empty()) std::abort();
    } else {
        const std::uint64_t claimed = (std::uint64_t{data[1]} << 24) |
                                      (std::uint64_t{data[2]} << 16) |
                                      (std::uint64_t{data[3]} << 8) | data[4];
        if (out.size() > claimed) std::abort();
        if (out.size() > 12 * (size - vyr::kCodecHeaderSize)) std::abort();
        const bool produced = status == vyr::CodecStatus::Ok || status == vyr::CodecStatus::Truncated;
        if (produced && out.size() != claimed) std::abort();
    }
    std::vector<std::uint8_t> piped;
    vyr::MemorySource piped_in(input);
    vyr::VectorSink piped_out(piped);
    const vyr::CodecStatus piped_status =
        vyr::codec_detail::expand_stream_with(piped_in, piped_out, vyr::codec_detail::ExpandThreads::Two);
    if (piped_status != status || piped != out) std::abort();

    std::vector<std::uint8_t> packed;
    const vyr::CodecStatus packed_status = vyr::compress_bytes(input, packed);
    if (size == 0) {
        if (packed_status != vyr::CodecStatus::EmptyInput) std::abort();
        return 0;
    }
    if (packed_status != vyr::CodecStatus::Ok) std::abort();
    std::vector<std::uint8_t> back;
    if (vyr::expand_bytes(packed, back) != vyr::CodecStatus::Ok) std::abort();
    if (back.size() != size || !std::equal(back.begin(), back.end(), data)) std::abort();
    return 0;
}
