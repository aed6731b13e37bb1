#pragma once
// Compression by a way of working the caller names, rather than the one the input's size and
// the cores at hand choose: every way must give the same bytes, and tests hold them to that
// on any machine.
#include <cstddef>
#include <cstdint>

#include "files/codec.h"

namespace vyr::codec_detail {

enum class CompressWay : std::uint8_t {
    OneThread,   // find the matches, parse and code in the caller's thread
    SplitTrees,  // two threads find the matches, each in its own half of the trees; one codes
};

// The split way hands positions on in blocks of this many; inputs that end in a block or on
// its edge are where it differs most from the one-thread way.
inline constexpr std::size_t kSplitBlock = std::size_t{1} << 14;

CodecStatus compress_stream_by(ByteSource& source, std::uint64_t length, ByteSink& sink,
                               CompressWay way);

}  // namespace vyr::codec_detail
