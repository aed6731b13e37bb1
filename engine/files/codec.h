#pragma once
// The engine's own compressed file format: the mark 0x1F, the uncompressed length in four
// bytes (most significant first), then an adaptive-Huffman LZSS bit stream (4096-byte ring,
// matches of 3 to 15 bytes, a fixed prefix code for the upper distance bits).
//
// Everything streams through fixed buffers: memory does not grow with the file size.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <vector>

namespace vyr {

inline constexpr std::uint8_t kCodecMark = 0x1F;
inline constexpr std::size_t kCodecHeaderSize = 5;
// The largest length the four-byte header can hold.
inline constexpr std::uint64_t kCodecMaxLength = 0xFFFFFFFFu;

// Where the codec reads bytes from. read() returns how many bytes it put into `buffer`;
// 0 means the end (or an error, which failed() then reports).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t read(std::span<std::uint8_t> buffer) = 0;
    virtual bool failed() const { return false; }
};

// Where the codec writes bytes to. write() returns false when the bytes could not be stored.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t read(std::span<std::uint8_t> buffer) override;

private:
    std::span<const std::uint8_t> bytes_;
};

class VectorSink final : public ByteSink {
public:
    explicit VectorSink(std::vector<std::uint8_t>& out) : out_(out) {}
    bool write(std::span<const std::uint8_t> bytes) override;

private:
    std::vector<std::uint8_t>& out_;
};

// Reads at most `limit` bytes of an istream (the rest of the stream when no limit is given).
class IstreamSource final : public ByteSource {
public:
    explicit IstreamSource(std::istream& in, std::uint64_t limit = UINT64_MAX)
        : in_(in), left_(limit) {}
    std::size_t read(std::span<std::uint8_t> buffer) override;
    bool failed() const override { return failed_; }

private:
    std::istream& in_;
    std::uint64_t left_;
    bool failed_ = false;
};

class OstreamSink final : public ByteSink {
public:
    explicit OstreamSink(std::ostream& out) : out_(out) {}
    bool write(std::span<const std::uint8_t> bytes) override;

private:
    std::ostream& out_;
};

enum class CodecStatus : std::uint8_t {
    Ok,
    EmptyInput,      // compress: nothing to code, only the five-byte header was written
    TooLarge,        // compress: the length does not fit the four-byte header
    SourceShort,     // compress: the source ended before the announced length
    BadHeader,       // expand: no 0x1F mark, a zero length, or fewer than five bytes
    LengthTooLarge,  // expand: the stored length is more than the code stream can produce
    Truncated,       // expand: the code stream ran out; the missing bits were read as zeros
    ReadError,
    WriteError,
};

const char* codec_status_text(CodecStatus status);

// Compresses exactly `length` bytes of `source` (header included) into `sink`.
CodecStatus compress_stream(ByteSource& source, std::uint64_t length, ByteSink& sink);

// Expands one compressed stream (header included). Ok and Truncated (the code stream ran out
// and the missing bits were read as zeros) wrote exactly the stored length; every other
// status is a failure. Never writes more than the stored length, and never more than twelve
// bytes per byte of code stream, whatever the header claims.
CodecStatus expand_stream(ByteSource& source, ByteSink& sink);

// In-memory conveniences over the stream functions; `out` is replaced.
CodecStatus compress_bytes(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out);
CodecStatus expand_bytes(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out);

// The disk operations: 1 on success, 0 on failure.
// compress_file: 0 leaves the destination untouched when the source cannot be opened (or is
// the destination itself, or is 4 GB or more); an empty source leaves the five-byte header.
// expand_file: a bad header leaves the destination created and empty; a code stream that ends
// early still gives 1 (zeros for the missing bits), unless the stored length is more than the
// stream could produce, which gives 0 with an empty destination.
int compress_file(const std::filesystem::path& source, const std::filesystem::path& destination);
int expand_file(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace vyr
