/*
 * Lets memory buffers, iostreams and disk files feed the stream coder through the byte source and
 * sink interfaces. The in-memory and the file functions wrap their input and output in such a pair
 * and hand both to compress_stream or expand_stream, so no coding is done here. Sources and sinks
 * hold views or references, so the buffers and streams behind them must outlive them. The file
 * functions make the checks that must spare the destination before they open it, because opening
 * truncates it.
 */
#include "files/codec.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>
#include <system_error>

#include "files/codec_parts.h"

namespace vyr {

using codec_detail::kMaxBytesPerCodeByte;

std::size_t MemorySource::read(std::span<std::uint8_t> buffer) {
    const std::size_t n = std::min(buffer.size(), bytes_.size());
    // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
    if (n > 0) std::memcpy(buffer.data(), bytes_.data(), n);
    bytes_ = bytes_.subspan(n);
    return n;
}

// Running out of memory shows as an exception from insert, not as false.
bool VectorSink::write(std::span<const std::uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return true;
}

std::size_t IstreamSource::read(std::span<std::uint8_t> buffer) {
    // The minimum is taken in 64 bits, as the limit may not fit size_t: with 3 bytes left and a
    // 4096-byte buffer, want is 3.
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left_));
    if (want == 0 || failed_) return 0;
    in_.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(want));
    const auto got = static_cast<std::size_t>(in_.gcount());
    // Reaching the end also sets the stream's fail bit, so only bad() counts as an error; the
    // bytes that did arrive are still returned.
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

// The input must not view `out`, which is emptied before the first byte is read.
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

// Catches links and different spellings of one path. A destination that does not exist yet counts
// as different.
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
    // The limit keeps the bytes read equal to the length in the header, even if the file grows
    // meanwhile.
    IstreamSource from(in, *length);
    OstreamSink to(out);
    const CodecStatus status = compress_stream(from, *length, to);
    // Closing flushes the last buffered bytes, so fail() is tested only afterwards.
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
        // The casts stop a signed char from spreading its sign bit; bytes 0, 0, 1, 4 give 260.
        const std::uint64_t length = (std::uint64_t{static_cast<std::uint8_t>(header[1])} << 24) |
                                     (std::uint64_t{static_cast<std::uint8_t>(header[2])} << 16) |
                                     (std::uint64_t{static_cast<std::uint8_t>(header[3])} << 8) |
                                     static_cast<std::uint8_t>(header[4]);
        // At twelve bytes per code byte, a 15-byte file has 10 code bytes and may claim at most
        // 120.
        if (length > kMaxBytesPerCodeByte * (*size - kCodecHeaderSize)) return 0;
    }
    // A file shorter than the header leaves the fail bit set, which would make seekg fail;
    // expand_stream must read the header again from the start.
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
