// Writes starting inputs for the fuzz targets that read binary formats, made by the engine's
// own writers so they are valid and reach past the format checks:
//   <out>/fuzz_extract/  whole package files (fuzz_extract writes its input as the package)
//   <out>/fuzz_expand/   compressed streams, header included (fuzz_expand expands its input)
// Every package is extracted again and every stream expanded again before it is kept: a
// writer and reader that disagree make this program fail.
//
// Usage: seedgen OUT_FOLDER
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "files/codec.h"
#include "files/package.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Inputs longer than the fuzzer's -max_len are cut when loaded: keep every seed below it.
constexpr std::size_t kMaxSeed = 4096;

int failures = 0;

void fail(const std::string& what) {
    std::fprintf(stderr, "seedgen: %s\n", what.c_str());
    ++failures;
}

Bytes text_bytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// Deterministic bytes: the same seeds on every run.
Bytes random_bytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(gen());
    return out;
}

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// ---- compressed streams ----

void add_stream(const fs::path& folder, const std::string& name, const Bytes& plain) {
    Bytes packed;
    const vyr::CodecStatus status = vyr::compress_bytes(plain, packed);
    const bool empty = plain.empty();
    if (status != (empty ? vyr::CodecStatus::EmptyInput : vyr::CodecStatus::Ok)) {
        return fail("cannot compress " + name + ": " + vyr::codec_status_text(status));
    }
    if (!empty) {
        Bytes back;
        if (vyr::expand_bytes(packed, back) != vyr::CodecStatus::Ok || back != plain) {
            return fail(name + " does not expand back to its input");
        }
    }
    if (packed.size() > kMaxSeed) return fail(name + " is longer than a seed may be");
    if (!write_file(folder / name, packed)) return fail("cannot write " + name);
}

void make_streams(const fs::path& folder) {
    const std::string text =
        "event.initialize\n&x = 2+3\nif(&x == 5)\n  &ok = yes\nif.else\n  &ok = no\nif.end\n"
        "for(&i, 0, 10)\n  &sum = &sum + &i\nfor.next\nfunction.twice(&v)\nreturn(&v*2)\n"
        "function.end\nevent.end\nThe quick brown fox jumps over the lazy dog. "
        "The quick brown fox jumps over the lazy dog again, and again.\n";
    add_stream(folder, "empty", {});
    add_stream(folder, "one-byte", {'A'});
    add_stream(folder, "one-zero", {0});
    add_stream(folder, "text", text_bytes(text));
    add_stream(folder, "random-64", random_bytes(64, 1));
    add_stream(folder, "random-2000", random_bytes(2000, 2));
    add_stream(folder, "run-3000", Bytes(3000, 'a'));
    add_stream(folder, "run-zeros-4000", Bytes(4000, 0));
    // Long matches at every distance: a short pattern, then one the length of the ring.
    Bytes runs;
    for (int i = 0; i < 300; ++i)
        runs.push_back(static_cast<std::uint8_t>("abcabcabd"[i % 9]));
    for (int i = 0; i < 40; ++i)
        runs.insert(runs.end(), 60, static_cast<std::uint8_t>(i * 7));
    add_stream(folder, "mixed-runs", runs);
    Bytes ramp;
    for (int i = 0; i < 3000; ++i)
        ramp.push_back(static_cast<std::uint8_t>(i / 3));
    add_stream(folder, "ramp", ramp);

    // A stream whose code runs out before the stored length: the Truncated path.
    Bytes packed;
    if (vyr::compress_bytes(text_bytes(text), packed) == vyr::CodecStatus::Ok) {
        packed.resize(packed.size() / 2);
        if (!write_file(folder / "text-cut", packed)) fail("cannot write text-cut");
    }
}

// ---- packages ----

struct FileSpec {
    std::string name;
    Bytes bytes;
};

fs::path scratch_root;

void add_package(const fs::path& folder, const std::string& name,
                 const std::vector<FileSpec>& files, const vyr::PackageHeader& header,
                 bool include_reserved = false) {
    const fs::path source = scratch_root / ("src-" + name);
    const fs::path package = scratch_root / (name + ".vyr");
    fs::create_directories(source);
    for (const FileSpec& f : files) {
        if (!write_file(source / f.name, f.bytes)) return fail("cannot write " + f.name);
    }
    vyr::BuildOptions build;
    build.family_id = header.family_id;
    build.include_reserved = include_reserved;
    const vyr::BuildResult built = vyr::build_package(source, package, header, build);
    if (built != vyr::BuildResult::Written) {
        return fail("cannot build " + name + ": " + vyr::build_result_text(built));
    }

    // Extract it again: every file must come back with its bytes.
    const fs::path back = scratch_root / ("back-" + name);
    fs::create_directories(back);
    vyr::ExtractOptions options;
    options.target = back;
    options.temp_folder = scratch_root;
    vyr::PackageHeader read_header;
    const vyr::ExtractResult result = vyr::extract_package(package, read_header, options);
    if (!result.ok) return fail(name + " does not extract: " + result.error);
    for (const FileSpec& f : files) {
        if (read_file(back / f.name) != f.bytes) return fail(name + ": " + f.name + " differs");
    }

    const Bytes bytes = read_file(package);
    if (bytes.size() > kMaxSeed) return fail(name + " is longer than a seed may be");
    // The target extracts odd-sized inputs into a fresh work folder and even-sized ones into
    // a given folder: keep the package as written and with one byte more, for both.
    if (!write_file(folder / name, bytes)) return fail("cannot write " + name);
    Bytes longer = bytes;
    longer.push_back('\n');
    if (!write_file(folder / (name + "-plus1"), longer)) fail("cannot write " + name + "-plus1");
}

void make_packages(const fs::path& folder) {
    vyr::PackageHeader header;
    header.family_id = "FAMILY0001";
    header.package_id = "12ABCD3456EFGH78";
    header.parent_id = "00ZZZZ0000ZZZZ00";
    header.title = "Seed package";
    header.text = "A package written by the engine's own package writer.";

    const Bytes code = text_bytes("event\x8Einitialize\n&x=s\x8F"
                                  "2+3\x90\nif\x8F\x0E\x10&x\x04"
                                  "5\x0F\x90\n&ok=s\x8Fyes\x90\n"
                                  "if\x8E"
                                  "end\nevent\x8E"
                                  "end\n");
    const Bytes code2 = text_bytes("function\x8Etwice\x8F&v\x90\nreturn\x8F&v*2\x90\nfunction\x8E"
                                   "end\n");

    add_package(folder, "no-file", {}, header);
    add_package(folder, "one-stored", {{"picture.jpg", random_bytes(200, 3)}}, header);
    add_package(folder, "one-compressed",
                {{"notes.txt", text_bytes("hello, hello, hello, package\n")}}, header);
    add_package(folder, "one-empty-compressed", {{"empty.txt", {}}}, header);
    add_package(folder, "one-empty-stored", {{"empty", {}}}, header);
    add_package(folder, "identity-libs",
                {{"_identity.lib", code},
                 {"_identity2.lib", code2},
                 {"readme.txt", text_bytes("run me\n")}},
                header);
    add_package(folder, "mixed",
                {{"a.txt", Bytes(300, 'a')},
                 {"b.mp3", random_bytes(100, 4)},
                 {"c.dat", random_bytes(150, 5)},
                 {"noext", text_bytes("stored as it is\n")},
                 {"reserved.w", text_bytes("kept only when asked\n")}},
                header, true);
    std::vector<FileSpec> many;
    for (int i = 0; i < 24; ++i) {
        const std::string n = std::to_string(i);
        many.push_back(
            {"f" + n +
                 (i % 3 == 0   ? ".jpg"
                  : i % 3 == 1 ? ".txt"
                               : ""),
             text_bytes("file " + n + " " + std::string(static_cast<std::size_t>(i), '#'))});
    }
    add_package(folder, "many", many, header);
    // The longest names: 43 characters still gets the "__" of a compressed entry (45 in
    // all), 44 is stored as it is.
    const std::string name43 = std::string(39, 'n') + ".txt";
    const std::string name44 = std::string(40, 'm') + ".txt";
    add_package(folder, "longest-names",
                {{name43, text_bytes("forty-three\n")}, {name44, text_bytes("forty-four\n")}},
                header);
    // Header fields filled to their widths (longer texts are cut by the writer).
    vyr::PackageHeader full;
    full.family_id = std::string(12, 'F');
    full.package_id = std::string(18, 'P');
    full.parent_id = std::string(18, 'Q');
    full.title = std::string(60, 'T');
    full.text = std::string(220, 'x');
    add_package(folder, "full-header", {{"x.txt", text_bytes("x")}}, full);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path extract = out / "fuzz_extract";
    const fs::path expand = out / "fuzz_expand";
    scratch_root = out / ".scratch";
    std::error_code ec;
    fs::remove_all(scratch_root, ec);
    fs::create_directories(extract);
    fs::create_directories(expand);
    fs::create_directories(scratch_root);

    make_streams(expand);
    make_packages(extract);

    fs::remove_all(scratch_root, ec);
    std::size_t count = 0;
    for (const fs::path& f : {extract, expand}) {
        for (const auto& e : fs::directory_iterator(f))
            count += e.is_regular_file() ? 1 : 0;
    }
    std::printf("seedgen: %zu seeds in %s\n", count, out.c_str());
    return failures == 0 ? 0 : 1;
}
