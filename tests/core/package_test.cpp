// Package files: building, reading the header, extracting, and refusing damaged or hostile
// packages without writing anything where it does not belong.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "files/codec.h"
#include "files/package.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as empty
// text, so a test that must tell the two apart also checks that the file exists.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held before. The stream is a temporary that closes at the end of the
// statement, so the bytes are on file before the next call reads them.
void write_all(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every regular file under `root`, by relative path, with its bytes.
std::map<std::string, std::string> tree_of(const fs::path& root) {
    std::map<std::string, std::string> files;
    // Iterating over a missing folder would throw. An extraction that selects nothing may leave
    // its target uncreated, and this lets the tests treat that as no files.
    if (!fs::exists(root)) return files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = read_all(e.path());
    }
    return files;
}

// Uses the library's own encoder, so the tests can compare with stored bytes, or damage them,
// without spelling out the compressed form.
std::string compressed(std::string_view text) {
    std::vector<std::uint8_t> out;
    vyr::compress_bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                        out);
    return std::string(out.begin(), out.end());
}

// Makes a fixed-width field: longer text is cut to size, shorter text is filled with spaces. For
// example 2 in a field of 12 is the digit and eleven spaces.
std::string padded(std::string_view text, std::size_t size) {
    std::string s(text.substr(0, size));
    s.resize(size, ' ');
    return s;
}

// The stored size is separate from the data, so that a directory can state a size that its data
// does not have.
struct RawEntry {
    std::string name;
    std::string data;
    std::string size_field;  // empty: the data's real size
};

// A package assembled byte by byte, to state damaged packages precisely.
std::string raw_package(const std::vector<RawEntry>& entries, std::string count_field = {}) {
    // The fields take 1 + 10 + 16 + 16 + 50 + 200 = 293 bytes, so the count starts at 293 and,
    // being 12 wide, the directory starts at 305. Tests that cut or patch packages depend on these
    // offsets.
    std::string out = "O";
    out += padded("FAM", 10) + padded("ABCDEFGHIJKLMNOP", 16) + padded("", 16) + padded("T", 50) +
           padded("", 200);
    out += padded(count_field.empty() ? std::to_string(entries.size()) : count_field, 12);
    // Each directory record is 57 bytes: 12 for the size, then 45 for the name.
    for (const auto& e : entries) {
        out += padded(e.size_field.empty() ? std::to_string(e.data.size()) : e.size_field, 12);
        out += padded(e.name, 45);
    }
    // The data follows the whole directory, in the same order and without separators, so the place
    // of an entry comes only from the sizes before it. One wrong size shifts all later entries.
    for (const auto& e : entries) out += e.data;
    return out;
}

// A counting random source: 0, 1, 2, ...
vyr::RandomSource counter() {
    // The lambda owns its n and must be mutable to change it. Each call of counter() starts again
    // from 0, which makes the ids built from it predictable.
    return [n = 0]() mutable { return n++; };
}

// Gives each test its own folder tree with src to pack from, out to extract into and tmp for the
// extraction's temporary files. All of it lies under root_, so one snapshot of root_ shows a stray
// file in any of them.
class PackageTest : public testing::Test {
protected:
    void SetUp() override {
        // The serial tells the tests of one process apart, and the random number does so for
        // processes that run at the same time.
        static std::atomic<int> serial{0};
        root_ = fs::temp_directory_path() / ("vyr-package-test-" + std::to_string(std::random_device{}()) +
                                             "-" + std::to_string(serial++));
        fs::remove_all(root_);
        // The members are assigned inside the calls, so the paths are set and the folders made in
        // one step.
        fs::create_directories(src_ = root_ / "src");
        fs::create_directories(out_ = root_ / "out");
        fs::create_directories(tmp_ = root_ / "tmp");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Options for extracting straight into target. The temporary folder is set as well, so that it
    // stays inside the test's own tree.
    vyr::ExtractOptions into(const fs::path& target, std::string filter = {}) const {
        vyr::ExtractOptions o;
        o.target = target;
        o.temp_folder = tmp_;
        o.filter = std::move(filter);
        return o;
    }

    // Packs src_ with header_. Tests change header_ before the call when they need other texts;
    // the family id is given through the options.
    vyr::BuildResult build(const fs::path& package, vyr::BuildOptions options = {}) {
        return vyr::build_package(src_, package, header_, options);
    }

    // Extracting `bytes` as a package must fail, write nothing in the target, and leave the
    // rest of the test's folder as it was.
    void expect_refused(const std::string& label, const std::string& bytes) {
        SCOPED_TRACE(label);
        const fs::path pkg = root_ / "bad.vyr";
        // The package has to be written before the snapshot is taken, or the package itself would
        // show up as a difference.
        write_all(pkg, bytes);
        const auto before = tree_of(root_);
        vyr::PackageHeader header;
        const auto result = vyr::extract_package(pkg, header, into(out_));
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.empty());
        // Compares all of root_, not just the target, so a name that climbs out of out_ or a
        // leftover in tmp_ is noticed too. Only regular files and their bytes are compared;
        // folders do not count.
        EXPECT_EQ(tree_of(root_), before);
    }

    fs::path root_, src_, out_, tmp_;
    // The package id has exactly the 16 characters of its field, so it is stored without padding
    // or cutting.
    vyr::PackageHeader header_{"", "PKG0123456789ABC", "PARENT", "A title", "Some text", ""};
};

// A round trip over unlike contents: random bytes, repetitive text, an empty file, a name without
// extension and one with an upper-case extension. The generator has a fixed seed, so the bytes are
// the same in each run.
TEST_F(PackageTest, BuiltPackageExtractsToTheSameFiles) {
    std::string binary(3000, '\0');
    std::mt19937 rng(1);
    for (char& c : binary) c = static_cast<char>(rng());
    std::string text;
    // The lines repeat every 37, which gives the compressor something to shorten.
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i % 37) + " of the intro\n";
    write_all(src_ / "identity.wexe", binary);
    write_all(src_ / "intro.txt", text);
    write_all(src_ / "logo.jpg", binary.substr(0, 1234));
    write_all(src_ / "empty.txt", "");
    write_all(src_ / "README", text.substr(0, 500));
    write_all(src_ / "song.MP3", "ID3" + binary.substr(0, 99));

    vyr::BuildOptions options;
    options.family_id = "FAMILY";
    ASSERT_EQ(build(root_ / "app.vyr", options), vyr::BuildResult::Written);
    // Temporary "__" files never stay in the source folder.
    EXPECT_EQ(tree_of(src_).size(), 6u);

    // Taken after the build, so the extracted files are compared with what the source folder holds
    // now, names and bytes together.
    const auto before = tree_of(src_);
    vyr::PackageHeader header;
    const auto result = vyr::extract_package(root_ / "app.vyr", header, into(out_));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.folder, out_);
    EXPECT_EQ(tree_of(out_), before);
    EXPECT_EQ(header.family_id, "FAMILY");
    EXPECT_EQ(header.package_id, "PKG0123456789ABC");
    EXPECT_EQ(header.parent_id, "PARENT");
    EXPECT_EQ(header.title, "A title");
    EXPECT_EQ(header.text, "Some text");
}

// Fixes the byte layout, which packages already written depend on. With two entries the count is
// at 293, the records at 305 and 362, and the data at 419.
TEST_F(PackageTest, LayoutStoresPicturesAsTheyAreAndCompressesText) {
    const std::string text(600, 'x');
    write_all(src_ / "intro.txt", text);
    write_all(src_ / "logo.jpg", "JPEGDATA");
    ASSERT_EQ(build(root_ / "app.vyr"), vyr::BuildResult::Written);
    const std::string pkg = read_all(root_ / "app.vyr");
    const std::string packed = compressed(text);

    EXPECT_EQ(pkg[0], 'O');
    EXPECT_EQ(pkg.substr(293, 12), padded("2", 12));
    // Directory in name order: intro.txt (compressed) then logo.jpg (stored).
    EXPECT_EQ(pkg.substr(305, 57), padded(std::to_string(packed.size()), 12) + padded("intro.txt__", 45));
    // The 8 is the plain length of JPEGDATA, and the name has no added ending, because the picture
    // is stored unchanged.
    EXPECT_EQ(pkg.substr(362, 57), padded("8", 12) + padded("logo.jpg", 45));
    EXPECT_EQ(pkg.substr(419), packed + "JPEGDATA");
}

// The joined text has its own order: package id, parent id, title, text, family id, count. The
// padding is removed from the fields except the count, which keeps its full 12 characters.
TEST_F(PackageTest, HeaderReadsAsCaretJoinedFields) {
    vyr::BuildOptions options;
    options.family_id = "FAM";
    write_all(src_ / "a.jpg", "1");
    ASSERT_EQ(build(root_ / "app.vyr", options), vyr::BuildResult::Written);
    EXPECT_EQ(vyr::read_package_header(root_ / "app.vyr"),
              "PKG0123456789ABC^^PARENT^^A title^^Some text^^FAM^^" + padded("1", 12));
    EXPECT_EQ(vyr::read_package_header(root_ / "missing.vyr"), std::nullopt);
    // Four bytes are far less than the 305 of a full header, so the reader gives no result instead
    // of a partly filled one.
    write_all(root_ / "short.vyr", "O123");
    EXPECT_EQ(vyr::read_package_header(root_ / "short.vyr"), std::nullopt);
}

// Texts that are too long are shortened without an error: the title to 50 characters, the package
// id to 16 and the family id to 10. The source folder is empty, so this package consists of its
// header alone.
TEST_F(PackageTest, LongHeaderTextsAreCutToTheirFields) {
    header_.title = std::string(80, 't');
    header_.package_id = "0123456789ABCDEFGHIJ";
    vyr::BuildOptions options;
    options.family_id = "FAMILY-TOO-LONG";
    ASSERT_EQ(build(root_ / "app.vyr", options), vyr::BuildResult::Written);
    vyr::PackageHeader header;
    ASSERT_TRUE(vyr::extract_package(root_ / "app.vyr", header, into(out_)).ok);
    EXPECT_EQ(header.title, std::string(50, 't'));
    EXPECT_EQ(header.package_id, "0123456789ABCDEF");
    EXPECT_EQ(header.family_id, "FAMILY-TOO");
}

// With no files the package is just the 305 bytes of header and count. Extraction still succeeds
// and still makes the work folder.
TEST_F(PackageTest, EmptyPackageMakesOnlyTheWorkFolder) {
    ASSERT_EQ(build(root_ / "empty.vyr"), vyr::BuildResult::Written);
    EXPECT_EQ(fs::file_size(root_ / "empty.vyr"), 305u);

    vyr::ExtractOptions options;
    options.temp_folder = tmp_;
    options.make_work_folder = true;
    // The counting source fixes the random part of the folder name, so the full path can be
    // compared.
    options.random = counter();
    vyr::PackageHeader header;
    const auto result = vyr::extract_package(root_ / "empty.vyr", header, options);
    ASSERT_TRUE(result.ok) << result.error;
    // The name is the package id, a hyphen and the 16 random characters.
    EXPECT_EQ(result.folder, tmp_ / "dedazaziv" / "PKG0123456789ABC-01CDEF6789KLMN45");
    EXPECT_TRUE(fs::is_directory(result.folder));
    EXPECT_TRUE(fs::is_empty(result.folder));
}

// With neither a target nor a work folder the files land directly in the dedazaziv folder below
// temp_folder, where different packages share one place.
TEST_F(PackageTest, NoTargetMeansTheSharedTemporaryFolder) {
    write_all(src_ / "a.jpg", "1");
    ASSERT_EQ(build(root_ / "app.vyr"), vyr::BuildResult::Written);
    vyr::ExtractOptions options;
    options.temp_folder = tmp_;
    vyr::PackageHeader header;
    const auto result = vyr::extract_package(root_ / "app.vyr", header, options);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(read_all(tmp_ / "dedazaziv" / "a.jpg"), "1");
}

// Each of the 16 places takes one draw, in order. Digits use the draw modulo 10 and letters modulo
// 26: draws 2 to 5 give C to F, and draws 14 and 15 give 4 and 5.
TEST_F(PackageTest, RandomIdTakesDigitsAndLettersFromTheGenerator) {
    EXPECT_EQ(vyr::make_random_id(counter()), "01CDEF6789KLMN45");
    // A source may return negative numbers. A plain remainder of -7 would land below the digit 0
    // or the letter A, so each place is checked against its range.
    const std::string id = vyr::make_random_id([] { return -7; });
    // The size is asserted first because the loops below index up to 15.
    ASSERT_EQ(id.size(), 16u);
    for (std::size_t i : {0u, 1u, 6u, 7u, 8u, 9u, 14u, 15u}) EXPECT_TRUE(id[i] >= '0' && id[i] <= '9') << id;
    for (std::size_t i : {2u, 3u, 4u, 5u, 10u, 11u, 12u, 13u}) EXPECT_TRUE(id[i] >= 'A' && id[i] <= 'Z') << id;
}

// 4999 files is the most a package takes. At 5000 the build refuses and must leave no package
// behind; after one file is removed the same build goes through.
TEST_F(PackageTest, FileCountLimit) {
    for (int i = 0; i < 5000; ++i) write_all(src_ / ("f" + std::to_string(i) + ".jpg"), std::to_string(i));
    EXPECT_EQ(build(root_ / "full.vyr"), vyr::BuildResult::TooManyFiles);
    EXPECT_FALSE(fs::exists(root_ / "full.vyr"));

    fs::remove(src_ / "f0.jpg");
    ASSERT_EQ(build(root_ / "full.vyr"), vyr::BuildResult::Written);
    vyr::PackageHeader header;
    ASSERT_TRUE(vyr::extract_package(root_ / "full.vyr", header, into(out_)).ok);
    const auto files = tree_of(out_);
    EXPECT_EQ(files.size(), 4999u);
    // f4999.jpg holds its own number, so reading it back shows that its position was still right
    // after thousands of other entries.
    EXPECT_EQ(files.at("f4999.jpg"), "4999");
    EXPECT_EQ(header.count_field, padded("4999", 12));
}

// Names of up to 44 characters are accepted although the field has 45. A text of 43 is compressed
// and its ending fills the field exactly; one of 44 has no room for the ending and is stored
// plain. Both must come back under their own names.
TEST_F(PackageTest, NameLengthLimits) {
    const std::string name43 = std::string(39, 'n') + ".txt";  // 43: stored as 45 with "__"
    const std::string name44 = std::string(40, 'n') + ".txt";  // 44: "__" would not fit
    write_all(src_ / name43, std::string(300, 'a'));
    write_all(src_ / name44, std::string(300, 'b'));
    ASSERT_EQ(build(root_ / "app.vyr"), vyr::BuildResult::Written);
    const std::string pkg = read_all(root_ / "app.vyr");
    // The name begins 12 bytes into its record, after the size. The shorter name comes first
    // because a dot sorts before the letter n.
    EXPECT_EQ(pkg.substr(305 + 12, 45), name43 + "__");
    EXPECT_EQ(pkg.substr(362 + 12, 45), padded(name44, 45));
    vyr::PackageHeader header;
    ASSERT_TRUE(vyr::extract_package(root_ / "app.vyr", header, into(out_)).ok);
    EXPECT_EQ(tree_of(out_), tree_of(src_));

    write_all(src_ / (std::string(41, 'n') + ".jpg"), "x");  // 45 characters
    EXPECT_EQ(build(root_ / "app2.vyr"), vyr::BuildResult::NameTooLong);
}

// The rows show what is left out by default: .def files in either letter case, the .w file, names
// with an underscore in the last or second last place, and everything in subfolders.
// include_reserved brings back only the .w file.
TEST_F(PackageTest, BuildSkipsWhatIsNotPackaged) {
    const char* const names[] = {"keep.txt", "notes.def", "NOTES.DEF", "code.w", "tail_", "tail_x", "a.b_c"};
    for (const char* n : names) write_all(src_ / n, n);
    fs::create_directories(src_ / "sub");
    write_all(src_ / "sub" / "inner.txt", "inner");

    const struct {
        const char* label;
        bool include_reserved;
        std::string filter;
        std::set<std::string> expected;
    } cases[] = {
        {"defaults", false, "", {"keep.txt"}},
        {"reserved_included", true, "", {"keep.txt", "code.w"}},
        {"filter_picks", true, "CODE.W^^other", {"code.w"}},
        {"filter_skips_all", false, "nothing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        vyr::BuildOptions options;
        options.include_reserved = c.include_reserved;
        options.filter = c.filter;
        // The packages and targets lie outside src_, so one case adds nothing to the input of the
        // next.
        const fs::path pkg = root_ / (std::string(c.label) + ".vyr");
        const fs::path dest = root_ / c.label;
        ASSERT_EQ(build(pkg, options), vyr::BuildResult::Written);
        vyr::PackageHeader header;
        ASSERT_TRUE(vyr::extract_package(pkg, header, into(dest)).ok);
        std::set<std::string> got;
        for (const auto& [name, bytes] : tree_of(dest)) got.insert(name);
        EXPECT_EQ(got, c.expected);
    }
}

// The package is built twice on purpose: the first build creates the output inside the folder
// being packed, and the second finds a finished package already there. Neither may become an
// entry.
TEST_F(PackageTest, PackageInsideItsSourceFolderIsNotPackedIntoItself) {
    write_all(src_ / "a.txt", "aaaa");
    ASSERT_EQ(build(src_ / "app.vyr"), vyr::BuildResult::Written);
    ASSERT_EQ(build(src_ / "app.vyr"), vyr::BuildResult::Written);
    vyr::PackageHeader header;
    ASSERT_TRUE(vyr::extract_package(src_ / "app.vyr", header, into(out_)).ok);
    EXPECT_EQ(tree_of(out_), (std::map<std::string, std::string>{{"a.txt", "aaaa"}}));
}

// The build does not make missing parent folders; it reports that the package cannot be created.
TEST_F(PackageTest, PackageThatCannotBeCreated) {
    write_all(src_ / "a.txt", "aaaa");
    EXPECT_EQ(build(root_ / "no-such-folder" / "app.vyr"), vyr::BuildResult::CannotCreate);
}

// A filter names files as they were before packing, so a text stored with the __ ending is still
// found by its plain name. Case does not matter, and the order of the list is free. A name that
// matches nothing is no error: the extraction succeeds with no files.
TEST_F(PackageTest, ExtractFilterSelectsNamesAndTheirCompressedEntries) {
    write_all(src_ / "logo.jpg", "picture");
    write_all(src_ / "intro.txt", "introduction text");
    write_all(src_ / "other.txt", "other text");
    write_all(src_ / "sound.mp3", "sound");
    ASSERT_EQ(build(root_ / "app.vyr"), vyr::BuildResult::Written);

    const struct {
        const char* label;
        std::string filter;
        std::set<std::string> expected;
    } cases[] = {
        {"everything", "", {"logo.jpg", "intro.txt", "other.txt", "sound.mp3"}},
        {"two_names", "logo.jpg^^intro.txt", {"logo.jpg", "intro.txt"}},
        {"upper_case", "INTRO.TXT", {"intro.txt"}},
        {"last_of_list", "sound.mp3^^other.txt", {"sound.mp3", "other.txt"}},
        {"unknown", "missing.txt", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path dest = root_ / c.label;
        vyr::PackageHeader header;
        ASSERT_TRUE(vyr::extract_package(root_ / "app.vyr", header, into(dest, c.filter)).ok);
        std::set<std::string> got;
        for (const auto& [name, bytes] : tree_of(dest)) got.insert(name);
        EXPECT_EQ(got, c.expected);
    }
}

// The extraction fails in both rounds. Only with report_missing does it also show the message and
// ask for termination, so a caller that leaves it off gets neither.
TEST_F(PackageTest, MissingPackageIsReportedWhenAsked) {
    for (const bool report : {false, true}) {
        std::string shown;
        bool terminate = false;
        vyr::ExtractOptions options = into(out_);
        options.report_missing = report;
        // Assigning to shown copies the text, so it does not depend on the view staying valid
        // after the callback.
        options.show_message = [&](std::string_view text) { shown = text; };
        options.request_terminate = [&] { terminate = true; };
        vyr::PackageHeader header;
        const auto result = vyr::extract_package(root_ / "nowhere.vyr", header, options);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(shown, report ? "Cannot find " + (root_ / "nowhere.vyr").string() : "");
        EXPECT_EQ(terminate, report);
    }
}

TEST_F(PackageTest, UnsafeNamesAreNeverWritten) {
    // Some of these become bad only once the __ ending is removed: ..__ turns into .. and __ into
    // an empty name. The check therefore has to hold for the final name as well as the stored one.
    // Two dots are refused even in the middle of a name, as in x..y.
    const char* const names[] = {"../evil.txt", "sub/evil.txt", "..", "a\\b.txt",
                                 "c:evil.txt",  "/etc/evil",    "",   "..__",
                                 "__",          "x..y",         ".",  "bad\x01name"};
    for (const char* name : names) {
        // A harmless entry first: the bad one must stop the extraction before anything.
        expect_refused(std::string("name '") + name + "'",
                       raw_package({{"fine.jpg", "ok", ""}, {name, "evil", ""}}));
    }
}

// All checks on the directory come before the first write. Each case must end with an error text
// and an unchanged folder tree.
TEST_F(PackageTest, DamagedPackagesFailWithoutWriting) {
    // This package has 305 + 57 + 5 = 367 bytes. The cut at 100 falls in the header, at 330 in the
    // only record, and two bytes from the end leaves three bytes of hello.
    const std::string good = raw_package({{"a.jpg", "hello", ""}});
    // Counts and sizes must be whole decimal numbers that the file can satisfy. A blank count is
    // given as twelve spaces, since an empty text would make raw_package fill in the real count.
    // In the summing case the first entry fits by itself, but 1 + 5 exceeds the 2 bytes present.
    // 4294967296 is 2^32, which would read as 0 if cut to 32 bits.
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"empty_file", ""},
        {"cut_in_header", good.substr(0, 100)},
        {"cut_in_directory", good.substr(0, 330)},
        {"cut_in_data", good.substr(0, good.size() - 2)},
        {"count_garbage", raw_package({{"a.jpg", "x", ""}}, "12ab")},
        {"count_blank", raw_package({{"a.jpg", "x", ""}}, "            ")},
        {"count_negative", raw_package({{"a.jpg", "x", ""}}, "-1")},
        {"count_huge", raw_package({{"a.jpg", "x", ""}}, "999999999999")},
        {"count_past_the_directory", raw_package({{"a.jpg", "x", ""}}, "3")},
        {"size_garbage", raw_package({{"a.jpg", "x", "0x10"}})},
        {"size_past_the_end", raw_package({{"a.jpg", "x", "1000"}})},
        {"sizes_summing_past_the_end", raw_package({{"a.jpg", "xy", "1"}, {"b.jpg", "", "5"}})},
        {"size_four_gigabytes", raw_package({{"a.jpg", "x", "4294967296"}})},
    };
    for (const auto& c : cases) expect_refused(c.label, c.bytes);
}

// Here the directory is sound and the damage shows only on unpacking, so the entry before it may
// already have been written. What must not remain is the damaged file, under its final or its
// stored name.
TEST_F(PackageTest, DamagedCompressedEntriesLeaveNoFile) {
    std::string text;
    for (int i = 0; i < 400; ++i) text += "compressible text " + std::to_string(i % 9) + "\n";
    const std::string packed = compressed(text);
    std::string flipped = packed;
    // Compressed data begins with the byte 0x1F, so any other value must be rejected.
    flipped[0] = 0x1E;
    const struct {
        const char* label;
        std::string data;
    } cases[] = {
        {"wrong_mark", flipped},
        {"cut_short", packed.substr(0, packed.size() / 2)},
        {"four_gigabytes_in_ten_bytes", std::string("\x1F\xFF\xFF\xFF\xFF\x01\x02\x03\x04\x05", 10)},
        {"header_only_half", packed.substr(0, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path dest = root_ / (std::string("dest-") + c.label);
        write_all(root_ / "bad.vyr", raw_package({{"first.jpg", "kept", ""}, {"intro.txt__", c.data, ""}}));
        vyr::PackageHeader header;
        const auto result = vyr::extract_package(root_ / "bad.vyr", header, into(dest));
        EXPECT_FALSE(result.ok);
        // The error names the entry as it is stored, ending included.
        EXPECT_NE(result.error.find("intro.txt__"), std::string::npos) << result.error;
        EXPECT_FALSE(fs::exists(dest / "intro.txt"));
        EXPECT_FALSE(fs::exists(dest / "intro.txt__"));
    }
}

TEST_F(PackageTest, CompressedEmptyFileComesBackEmpty) {
    // The mark and a length of zero form a complete compressed file. The explicit size 5 is needed
    // because a string made from the bare literal would stop at the first zero byte.
    write_all(root_ / "p.vyr", raw_package({{"empty.txt__", std::string("\x1F\0\0\0\0", 5), ""}}));
    vyr::PackageHeader header;
    ASSERT_TRUE(vyr::extract_package(root_ / "p.vyr", header, into(out_)).ok);
    EXPECT_EQ(tree_of(out_), (std::map<std::string, std::string>{{"empty.txt", ""}}));
}

// The package id is read from the package and becomes part of a folder name, so path separators in
// it must not take the folder elsewhere.
TEST_F(PackageTest, WorkFolderNameCannotClimbOut) {
    std::string pkg = raw_package({{"a.jpg", "x", ""}});
    // The package id starts at 11, after the mark and the 10 bytes of family id. The replacement
    // is padded to the same 16 bytes, so the later offsets stay as they were.
    pkg.replace(11, 16, padded("../../../escape", 16));
    write_all(root_ / "p.vyr", pkg);
    vyr::ExtractOptions options;
    options.temp_folder = tmp_;
    options.make_work_folder = true;
    options.random = counter();
    vyr::PackageHeader header;
    const auto result = vyr::extract_package(root_ / "p.vyr", header, options);
    ASSERT_TRUE(result.ok) << result.error;
    // The parent is still dedazaziv, which shows that the whole id ended up in a single path
    // component.
    EXPECT_EQ(result.folder.parent_path(), tmp_ / "dedazaziv");
    EXPECT_EQ(read_all(result.folder / "a.jpg"), "x");
}

// Opening a.jpg for writing would follow the link and overwrite victim.txt. The extraction has to
// put a new regular file in place of the link instead.
TEST_F(PackageTest, LinkInTheTargetIsNotWrittenThrough) {
    write_all(root_ / "victim.txt", "original");
    fs::create_symlink(root_ / "victim.txt", out_ / "a.jpg");
    write_all(root_ / "p.vyr", raw_package({{"a.jpg", "payload", ""}}));
    vyr::PackageHeader header;
    ASSERT_TRUE(vyr::extract_package(root_ / "p.vyr", header, into(out_)).ok);
    EXPECT_EQ(read_all(root_ / "victim.txt"), "original");
    EXPECT_FALSE(fs::is_symlink(out_ / "a.jpg"));
    EXPECT_EQ(read_all(out_ / "a.jpg"), "payload");
}

}  // namespace
