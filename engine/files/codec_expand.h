#pragma once
// Expansion with the choice of threads made by the caller rather than by the stream's length
// and the cores at hand, so that tests can hold both ways against each other on any machine.
#include "files/codec.h"

namespace vyr::codec_detail {

enum class ExpandThreads : std::uint8_t {
    ByLength,  // as expand_stream(): two threads when worth_threads(stored length)
    One,       // decoding and writing in the caller's thread
    Two,       // the writing stage on a thread of its own (unless none can be started)
};

CodecStatus expand_stream_with(ByteSource& source, ByteSink& sink, ExpandThreads threads);

}  // namespace vyr::codec_detail
