/*
 * Writes a sine tone as a WAV file and reads a WAV back into samples that tests can measure. The
 * writer puts each number out byte by byte, lowest first, and the reader joins the bytes in the
 * same order. The reader walks the chunks, takes the format from "fmt " and stops after the first
 * data chunk it can use, so the format has to come first. Input that is too short or has no usable
 * data gives a Recording without sides.
 */
#pragma once
// Sounds made by the tests themselves, and what a recorded WAV holds.
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

namespace vyr::test {

inline void put16(std::ofstream& o, std::uint16_t v) { o.put(char(v & 0xFF)).put(char(v >> 8)); }
inline void put32(std::ofstream& o, std::uint32_t v) {
    put16(o, std::uint16_t(v & 0xFFFF));
    put16(o, std::uint16_t(v >> 16));
}

// A 16-bit mono 440 Hz sine at half level; `claimed_frames` > 0 makes the header lie.
inline void write_sine(const std::string& path, double seconds, std::uint32_t claimed_frames = 0) {
    constexpr std::uint32_t rate = 44100;
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    // Only the header uses the claimed count; the loop below still writes the real frames, two
    // bytes each.
    const std::uint32_t data = (claimed_frames ? claimed_frames : frames) * 2;
    std::ofstream o(path, std::ios::binary);
    o.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 + 24 + 8 = 36 plus the data. One second
    // gives 88200 + 36 = 88236.
    put32(o, 36 + data);
    o.write("WAVEfmt ", 8);
    put32(o, 16);
    put16(o, 1);
    put16(o, 1);
    put32(o, rate);
    put32(o, rate * 2);
    put16(o, 2);
    put16(o, 16);
    o.write("data", 4);
    put32(o, data);
    for (std::uint32_t i = 0; i < frames; ++i)
        put16(o, std::uint16_t(std::int16_t(16384 * std::sin(2 * M_PI * 440 * i / rate))));
}

struct Recording {
    int channels = 0;
    int rate = 0;
    std::vector<std::vector<double>> sides;  // per channel, samples -1 to 1
    double seconds() const { return sides.empty() || !rate ? 0 : double(sides[0].size()) / rate; }
    double peak(int side) const { return peak(side, 0, seconds()); }
    // Of the samples from `from` to `to` seconds.
    double peak(int side, double from, double to) const {
        // `side` is not checked, so it must be below sides.size(); a Recording without sides has
        // no valid one.
        const std::vector<double>& v = sides[std::size_t(side)];
        // Times before the start or past the end are clamped, and an empty span gives a peak of 0.
        const auto first = std::min(v.size(), static_cast<std::size_t>(std::max(0.0, from) * rate));
        const auto last = std::min(v.size(), static_cast<std::size_t>(std::max(0.0, to) * rate));
        double p = 0;
        for (std::size_t i = first; i < last; ++i) p = std::max(p, std::fabs(v[i]));
        return p;
    }
};

// A 16-bit or float WAV as written by the recording sink; the data runs to the end of the
// file when the header's size is larger than what is there.
inline Recording read_wav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    Recording r;
    // Neither helper checks the range, so the caller must make sure the bytes are there.
    auto u16 = [&](std::size_t at) { return std::uint32_t(b[at] | b[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (b.size() < 12) return r;
    int format = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id(reinterpret_cast<const char*>(&b[at]), 4);
        std::size_t size = u32(at + 4);
        // 8 bytes of chunk header and 16 of format are needed, as `bits` is read from bytes 22 and
        // 23.
        if (id == "fmt " && at + 24 <= b.size()) {
            format = int(u16(at + 8));
            r.channels = int(u16(at + 10));
            r.rate = int(u32(at + 12));
            bits = int(u16(at + 22));
        } else if (id == "data" && r.channels > 0 && (bits == 16 || bits == 32)) {
            const std::size_t begin = at + 8, end = std::min(b.size(), begin + size);
            const std::size_t step = std::size_t(bits / 8);
            r.sides.assign(std::size_t(r.channels), {});
            // Takes whole frames only; a cut-off last frame is dropped, which keeps all sides
            // equally long.
            for (std::size_t p = begin; p + step * std::size_t(r.channels) <= end; p += step * std::size_t(r.channels))
                for (int c = 0; c < r.channels; ++c) {
                    const std::size_t q = p + step * std::size_t(c);
                    double v = 0;
                    if (format == 3 && bits == 32) {
                        std::uint32_t raw = u32(q);
                        float f;
                        std::memcpy(&f, &raw, 4);
                        v = f;
                    } else if (bits == 16) {
                        // The cast brings back the sign: 0xC000 becomes -16384, which gives -0.5.
                        v = std::int16_t(u16(q)) / 32768.0;
                    }
                    r.sides[std::size_t(c)].push_back(v);
                }
            break;
        }
        // Chunks are padded to an even length, so one of size 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return r;
}

}  // namespace vyr::test
