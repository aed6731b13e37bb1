/*
 * Packs the regular files of one folder into a single package file, and unpacks such a file into a
 * folder. A package is a fixed header, a directory of fixed-size entries, then the files' data
 * back to back in directory order. No offsets are stored, so the reader finds the data by adding
 * up the sizes. The builder writes a blank header and directory first, then the data, and goes
 * back to fill in the front once the stored sizes are known. The extractor checks the whole
 * directory before it writes a file. A stored name ending in "__" marks an entry that went through
 * the codec, and both directions depend on that mark.
 */
#include "files/package.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

#include "files/codec.h"

namespace vyr {

namespace fs = std::filesystem;

namespace {

// Header layout: offset and size of each field.
struct Field {
    // Offsets count from the start of the header. The fields lie edge to edge, so changing one
    // size moves the ones after it: 1 + 10 = 11, 11 + 16 = 27, and so on.
    std::size_t offset;
    std::size_t size;
};
constexpr Field kFamilyField{1, 10};
constexpr Field kPackageIdField{11, 16};
constexpr Field kParentField{27, 16};
constexpr Field kTitleField{43, 50};
constexpr Field kTextField{93, 200};
constexpr Field kCountField{293, 12};
constexpr std::size_t kSizeField = 12;  // first part of a directory entry; the name follows

// Data is copied in pieces of 65536 bytes, so memory use does not grow with the size of a file.
constexpr std::size_t kCopyChunk = std::size_t{1} << 16;
constexpr int kOpenTries = 5000;

// Files with these extensions are stored as they are (they are compressed already); the test
// is whether the extension occurs anywhere in this text.
constexpr std::string_view kStoredExtensions =
    ".vyr^^.jpg^^.mp3^^.mp4^^.wma^^.gif^^.swf^^.pdf^^.wmv^^.avi^^.qt^^.asf^^.divx^^.ivf^^"
    ".mov^^.mpg^^.mpeg^^.rm^^.viv^^.ram^^.ra";

// Changes ASCII letters only; other bytes pass unchanged and the length stays the same, which lets
// filters and names be compared byte by byte.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and would
// count as blanks.
bool is_blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// A field's text: up to its first zero byte.
std::string_view field_view(std::string_view raw) { return raw.substr(0, raw.find('\0')); }
std::string field_text(std::string_view raw) { return std::string(field_view(raw)); }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// A decimal number field (digits, blank-padded); none when it holds anything else.
std::optional<std::uint64_t> number_field(std::string_view raw) {
    // The text is cut at the zero byte before trimming, so both ways of ending a field work: "120"
    // followed by blanks and "120" followed by a zero byte give 120.
    const std::string_view digits = trim(field_view(raw));
    // Twelve digits stay below 10^12, so the sum below cannot overflow 64 bits. A field of blanks
    // is refused rather than read as 0.
    if (digits.empty() || digits.size() > 12) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// A name that stays inside the folder it is written to.
bool is_safe_name(std::string_view name) {
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "..". Together with
    // the ban on separators and ":" this leaves one plain name that can be joined to the target
    // folder.
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < ' ';
    });
}

bool ends_with_marker(std::string_view name) { return name.size() >= 2 && name.ends_with("__"); }

// One directory entry as the extractor keeps it. The offset is not in the package; it is worked
// out from the sizes of the entries before it.
struct Entry {
    std::string stored_name;
    std::string out_name;  // the stored name without "__" for compressed entries
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    bool compressed = false;
};

ExtractResult failure(std::string error) {
    ExtractResult result;
    result.error = std::move(error);
    return result;
}

// Writes the packaged bytes of `entry` to `path`; on failure the file is removed again.
std::optional<std::string> write_entry(std::ifstream& in, const Entry& entry, const fs::path& path) {
    std::error_code ec;
    // Never write through a link someone left at the name.
    if (fs::is_symlink(fs::symlink_status(path, ec))) fs::remove(path, ec);
    // The link is gone by now, and symlink_status does not follow one, so this finds only a real
    // folder. It is left alone, since the removal at the end is meant for files created here.
    if (fs::is_directory(fs::symlink_status(path, ec))) {
        return "Cannot write " + entry.out_name + ": a folder has that name.";
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return "Cannot create " + entry.out_name + ".";

    std::optional<std::string> error;
    // The previous entry may have left the stream at its end or in a failed state, and reads would
    // then fail at once. Seeking to the entry's own offset also lets the caller skip entries
    // freely.
    in.clear();
    in.seekg(static_cast<std::streamoff>(entry.offset));
    if (!entry.compressed) {
        std::vector<char> buffer(kCopyChunk);
        std::uint64_t left = entry.size;
        while (left > 0 && !error) {
            const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(left, kCopyChunk));
            // The last piece may be short: 70000 bytes are read as 65536 and then 4464. A read
            // that falls short means the package ends early, and the error stops the loop.
            if (!in.read(buffer.data(), n)) {
                error = "The package is damaged: " + entry.stored_name + " is cut short.";
            } else if (!out.write(buffer.data(), n)) {
                error = "Cannot write " + entry.out_name + ".";
            }
            left -= static_cast<std::uint64_t>(n);
        }
    } else {
        // A compressed empty file is a header with the length 0: it stands for an empty file.
        std::array<char, kCodecHeaderSize> head{};
        // The size test comes first, so an entry shorter than a codec header is not read past its
        // end into the next entry's data. It goes to the codec instead, which reports what is
        // wrong with it.
        const bool empty_file = entry.size >= head.size() &&
                                in.read(head.data(), head.size()) &&
                                static_cast<unsigned char>(head[0]) == kCodecMark &&
                                head[1] == 0 && head[2] == 0 && head[3] == 0 && head[4] == 0;
        if (!empty_file) {
            // The test above has used up the header bytes, and the codec needs them, so reading
            // starts again at the entry's first byte.
            in.clear();
            in.seekg(static_cast<std::streamoff>(entry.offset));
            IstreamSource source(in, entry.size);
            OstreamSink sink(out);
            const CodecStatus status = expand_stream(source, sink);
            if (status == CodecStatus::WriteError) {
                error = "Cannot write " + entry.out_name + ".";
            } else if (status != CodecStatus::Ok) {
                error = "The package is damaged: " + entry.stored_name + ": " +
                        codec_status_text(status) + ".";
            }
        }
    }
    // Buffered bytes may reach the disk only now, so a full disk can first show here. The stream
    // has to be closed before its state is tested and before the file is removed.
    out.close();
    if (!error && out.fail()) error = "Cannot write " + entry.out_name + ".";
    if (error) fs::remove(path, ec);
    return error;
}

// The extraction filter: "^^" lists of names, where a name also selects its compressed
// entry (name + "__").
std::string prepare_filter(std::string_view filter) {
    // "A.txt^^b.jpg" becomes "a.txt__^^b.jpg__", in which both "a.txt" and "a.txt__" can be found.
    // An empty filter becomes "__" alone, which extract_package takes to mean every entry.
    std::string prepared;
    const std::string low = lower(filter);
    for (std::size_t i = 0; i < low.size(); ++i) {
        if (low.compare(i, 2, "^^") == 0) {
            prepared += "__^^";
            ++i;
        } else {
            prepared += low[i];
        }
    }
    prepared += "__";
    return prepared;
}

// The work folder's name is built from the package's own id: keep it one plain name.
std::string folder_safe(std::string_view id) {
    // Dots stay as they are: the caller puts "-" and a random id after this text, so even ".."
    // ends up as part of a longer plain name.
    std::string out(id);
    for (char& c : out) {
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < ' ') c = '_';
    }
    return out;
}

// Overwrites exactly as many bytes as it inserts, so the buffer keeps its length and later offsets
// stay right. Text longer than the field is cut. Text that fills the field gets no zero byte, and
// readers stop at the field's size.
void put_field(std::string& buffer, std::size_t offset, std::size_t size, std::string_view text) {
    const std::size_t n = std::min(text.size(), size);
    buffer.replace(offset, n, text.substr(0, n));
    if (n < size) buffer[offset + n] = '\0';  // shorter texts end at a zero byte
}

// Writes no end mark: the rest of the field keeps what the buffer held, so the buffer must have
// been filled with blanks. "120" in a 12-byte field is then followed by nine blanks, which
// number_field trims.
void put_padded(std::string& buffer, std::size_t offset, std::size_t size, std::string_view text) {
    buffer.replace(offset, std::min(text.size(), size), text.substr(0, size));
}

// A file chosen for the package. Its size is the source size; the size recorded in the directory
// differs when the file is compressed and is kept apart, in stored_sizes.
struct Selected {
    fs::path path;
    std::string stored_name;
    std::uint64_t size = 0;  // source size
    bool compress = false;
};

// Counts what the codec writes into the package.
class CountingSink final : public ByteSink {
public:
    explicit CountingSink(std::ostream& out) : sink_(out) {}
    bool write(std::span<const std::uint8_t> bytes) override {
        // Counted before the write is known to succeed. That does no harm, because a failed write
        // makes the builder drop the package and the count with it.
        count += bytes.size();
        return sink_.write(bytes);
    }
    std::uint64_t count = 0;

private:
    OstreamSink sink_;
};

std::string decimal(std::uint64_t n) { return std::to_string(n); }

}  // namespace

// Gives 16 characters, the size of the package id field. Without a source every pick is 0 and the
// result is "00AAAA0000AAAA00".
std::string make_random_id(const RandomSource& random) {
    // Digit positions and letter positions, in order.
    constexpr std::string_view kPattern = "DDLLLLDDDDLLLLDD";
    std::string id;
    id.reserve(kPattern.size());
    for (const char kind : kPattern) {
        const long long r = random ? random() : 0;
        const int modulus = kind == 'D' ? 10 : 26;
        // The source may return negative numbers, and % keeps their sign. For -3 and modulus 10:
        // -3 % 10 is -3, adding 10 gives 7, so the digit is "7".
        const auto pick = static_cast<int>(((r % modulus) + modulus) % modulus);
        id += static_cast<char>((kind == 'D' ? '0' : 'A') + pick);
    }
    return id;
}

// Returns the header's fields as one "^^" list, or nothing when the file cannot be opened or is
// shorter than a header. The contents are not checked, and the count keeps its padding blanks.
std::optional<std::string> read_package_header(const fs::path& package) {
    std::ifstream in(package, std::ios::binary);
    if (!in) return std::nullopt;
    std::string raw(kPackageHeaderSize, '\0');
    if (!in.read(raw.data(), static_cast<std::streamsize>(raw.size()))) return std::nullopt;
    const auto field = [&](Field f) { return field_text(std::string_view(raw).substr(f.offset, f.size)); };
    // The order differs from the file's: package id, parent, title, text, family, count. Callers
    // that split the list depend on it.
    return field(kPackageIdField) + "^^" + field(kParentField) + "^^" + field(kTitleField) +
           "^^" + field(kTextField) + "^^" + field(kFamilyField) + "^^" + field(kCountField);
}

// Unpacks the entries the filter selects. The caller's header is filled as soon as the header
// bytes are read, so it holds values even when a later check fails.
ExtractResult extract_package(const fs::path& package, PackageHeader& header,
                              const ExtractOptions& options) {
    std::error_code ec;
    fs::path temp_folder = options.temp_folder;
    if (temp_folder.empty()) temp_folder = fs::temp_directory_path(ec);
    fs::path target = options.target ? *options.target : temp_folder / "dedazaziv";

    if (!fs::is_regular_file(package, ec)) {
        const std::string message = "Cannot find " + package.string();
        if (options.report_missing) {
            if (options.show_message) options.show_message(message);
            if (options.request_terminate) options.request_terminate();
        }
        return failure(message);
    }
    std::ifstream in(package, std::ios::binary);
    const std::uint64_t file_size = fs::file_size(package, ec);
    if (!in || ec) return failure("Cannot open " + package.string());

    std::string raw(kPackageHeaderSize, '\0');
    if (!in.read(raw.data(), static_cast<std::streamsize>(raw.size()))) {
        return failure("The package is damaged: its header is cut short.");
    }
    const std::string_view view(raw);
    const auto field = [&](Field f) { return field_text(view.substr(f.offset, f.size)); };
    header.family_id = field(kFamilyField);
    header.package_id = field(kPackageIdField);
    header.parent_id = field(kParentField);
    header.title = field(kTitleField);
    header.text = field(kTextField);
    header.count_field = field(kCountField);

    const auto count = number_field(view.substr(kCountField.offset, kCountField.size));
    if (!count) return failure("The package is damaged: its file count is not a number.");
    // Checked before the count is used to size the directory and the entry list, so a damaged
    // number cannot ask for a huge allocation.
    if (*count > kPackageMaxFiles) {
        return failure("The package is damaged: it claims " + decimal(*count) + " files.");
    }
    const std::uint64_t data_start = kPackageHeaderSize + kPackageEntrySize * *count;
    if (data_start > file_size) {
        return failure("The package is damaged: its directory runs past the end of the file.");
    }

    // The whole directory is checked before anything is written.
    std::vector<Entry> entries(static_cast<std::size_t>(*count));
    std::string record(kPackageEntrySize, '\0');
    std::uint64_t offset = data_start;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!in.read(record.data(), static_cast<std::streamsize>(record.size()))) {
            return failure("The package is damaged: its directory is cut short.");
        }
        Entry& e = entries[i];
        const std::string_view rec(record);
        const auto size = number_field(rec.substr(0, kSizeField));
        // The builder pads names with blanks and no zero byte, so trailing blanks are removed to
        // get the name back.
        e.stored_name = field_text(rec.substr(kSizeField, kPackageNameField));
        while (!e.stored_name.empty() && e.stored_name.back() == ' ') e.stored_name.pop_back();
        if (!size) {
            return failure("The package is damaged: entry " + decimal(i + 1) +
                           " has no valid size.");
        }
        e.compressed = ends_with_marker(e.stored_name);
        e.out_name = e.compressed ? e.stored_name.substr(0, e.stored_name.size() - 2)
                                  : e.stored_name;
        // Both forms are tested because removing the mark can spoil a name: "__" alone would leave
        // an empty output name.
        if (!is_safe_name(e.stored_name) || !is_safe_name(e.out_name)) {
            return failure("The package holds an unsafe file name: \"" + e.stored_name +
                           "\". Nothing was extracted.");
        }
        e.offset = offset;
        e.size = *size;
        // Subtracting avoids a sum that could wrap. The offset never exceeds the file size, thanks
        // to the directory check above and to this test on earlier entries. With 1000 bytes in the
        // file and an offset of 900, a size of 150 is refused because only 100 remain.
        if (e.size > file_size - offset) {
            return failure("The package is damaged: " + e.stored_name +
                           " runs past the end of the file.");
        }
        offset += e.size;
    }

    // A work folder replaces any target the caller gave. The random part keeps repeated
    // extractions of the same package apart.
    if (options.make_work_folder) {
        RandomSource random = options.random;
        if (!random) {
            random = [engine = std::minstd_rand(std::random_device{}())]() mutable {
                return static_cast<int>(engine() & 0x7FFFFFFF);
            };
        }
        target = temp_folder / "dedazaziv" /
                 (folder_safe(header.package_id) + "-" + make_random_id(random));
    }
    fs::create_directories(target, ec);
    // Success is judged by the folder being there, so a target that existed already is fine.
    if (!fs::is_directory(target, ec)) return failure("Cannot create the folder " + target.string());

    const std::string prepared = prepare_filter(options.filter);
    const bool everything = prepared == "__";
    for (const Entry& e : entries) {
        // A plain substring search: an entry is taken when its stored name occurs anywhere in the
        // prepared list, even inside a longer name.
        if (!everything && prepared.find(lower(e.stored_name)) == std::string::npos) continue;
        if (auto error = write_entry(in, e, target / e.out_name)) {
            ExtractResult result = failure(std::move(*error));
            // Files written before the failure stay on disk, so the caller is told which folder
            // holds them.
            result.folder = target;
            return result;
        }
    }
    ExtractResult result;
    result.ok = true;
    result.folder = target;
    return result;
}

const char* build_result_text(BuildResult result) {
    switch (result) {
    case BuildResult::Written: return "package written";
    case BuildResult::CannotCreate: return "the package file cannot be created";
    case BuildResult::TooManyFiles: return "5000 or more files selected";
    case BuildResult::CannotOpen: return "a selected file cannot be opened";
    case BuildResult::CannotSize: return "a selected file's size cannot be read";
    case BuildResult::NameTooLong: return "a file name of 45 characters or more";
    }
    // Reached only by a value outside the enumeration, such as one made by a cast.
    return "unknown result";
}

// Selects the files, writes their data, then fills in the front of the package. The package file
// is not opened until selection and sizing have succeeded, so a failure before that leaves an
// older package untouched.
BuildResult build_package(const fs::path& source_folder, const fs::path& package,
                          const PackageHeader& header, const BuildOptions& options) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(source_folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;  // folders and anything else
        // The package being written may sit in the folder it packs; never pack it.
        if (fs::equivalent(it->path(), package, type_ec)) continue;
        files.push_back(it->path());
    }
    // Directory iteration has no promised order; sorting by name gives the same entry order for
    // the same set of files.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });

    const std::string low_filter = lower(options.filter);
    std::vector<Selected> selected;
    for (const fs::path& path : files) {
        const std::string name = path.filename().string();
        const std::size_t dot = name.rfind('.');
        const std::string ext = dot == std::string::npos ? std::string() : lower(name.substr(dot));
        if (ext == ".def" || (ext == ".w" && !options.include_reserved)) continue;
        // The filter is searched for the plain source name, without "__", since the stored name is
        // not decided yet.
        if (!options.filter.empty() && low_filter.find(lower(name)) == std::string::npos) continue;
        if (name.size() >= kPackageNameField) return BuildResult::NameTooLong;
        // A file stored as it is under a name ending in "__" would be taken for compressed when
        // extracted. The test is wider than that: an underscore in either of the last two places
        // is enough, so "data_1" is left out too.
        if (name.back() == '_' || (name.size() >= 2 && name[name.size() - 2] == '_')) continue;

        Selected s;
        s.path = path;
        // ".txt" is compressed and ".mp3" is not. A file without an extension is stored as it is,
        // and so is ".mp", because it occurs inside ".mp3".
        s.compress = !ext.empty() && kStoredExtensions.find(ext) == std::string_view::npos;
        // A 44-character name would need a 46-character stored name, which the name field
        // cannot hold: such a file is stored as it is.
        if (s.compress && name.size() + 2 > kPackageNameField) s.compress = false;
        s.stored_name = s.compress ? name + "__" : name;
        selected.push_back(std::move(s));
    }
    if (selected.size() > kPackageMaxFiles) return BuildResult::TooManyFiles;
    for (Selected& s : selected) {
        s.size = fs::file_size(s.path, ec);
        if (ec) return BuildResult::CannotSize;
    }

    std::ofstream out(package, std::ios::binary | std::ios::trunc);
    if (!out) return BuildResult::CannotCreate;
    // Anything but a finished package is removed again.
    const auto give_up = [&](BuildResult result) {
        out.close();
        std::error_code remove_ec;
        fs::remove(package, remove_ec);
        return result;
    };

    // The blanks are the padding that put_padded counts on. This buffer is written twice at the
    // same length, first to reserve the room and at the end with its real contents.
    std::string head(kPackageHeaderSize + kPackageEntrySize * selected.size(), ' ');
    // The directory needs the stored sizes, known once the data is written: data first.
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    std::vector<char> buffer(kCopyChunk);
    std::vector<std::uint64_t> stored_sizes;
    for (const Selected& s : selected) {
        std::ifstream in;
        // A file that another program holds for a moment gets more chances. There is no pause
        // between tries; the caller's pump_messages is the only thing run in between.
        for (int tries = 0; tries < kOpenTries; ++tries) {
            in.open(s.path, std::ios::binary);
            if (in) break;
            in.clear();
            if (options.pump_messages) options.pump_messages();
        }
        if (!in) return give_up(BuildResult::CannotOpen);
        if (s.compress) {
            IstreamSource source(in, s.size);
            CountingSink sink(out);
            const CodecStatus status = compress_stream(source, s.size, sink);
            if (status == CodecStatus::WriteError) return give_up(BuildResult::CannotCreate);
            // An empty source file is no failure: whatever the codec wrote for it becomes the
            // entry, with the size the sink counted.
            if (status != CodecStatus::Ok && status != CodecStatus::EmptyInput) {
                return give_up(BuildResult::CannotOpen);
            }
            stored_sizes.push_back(sink.count);
        } else {
            std::uint64_t left = s.size;
            // Copies exactly the size measured earlier, so data and directory agree. A file that
            // has shrunk since then fails the build; one that has grown is cut at the old size.
            while (left > 0) {
                const auto n =
                    static_cast<std::streamsize>(std::min<std::uint64_t>(left, kCopyChunk));
                if (!in.read(buffer.data(), n)) return give_up(BuildResult::CannotOpen);
                if (!out.write(buffer.data(), n)) return give_up(BuildResult::CannotCreate);
                left -= static_cast<std::uint64_t>(n);
            }
            stored_sizes.push_back(s.size);
        }
    }

    head[0] = 'O';
    // The family id comes from the options and the other texts from the caller's header. The count
    // is taken from the files actually packed, not from header.count_field.
    put_field(head, kFamilyField.offset, kFamilyField.size, options.family_id);
    put_field(head, kPackageIdField.offset, kPackageIdField.size, header.package_id);
    put_field(head, kParentField.offset, kParentField.size, header.parent_id);
    put_field(head, kTitleField.offset, kTitleField.size, header.title);
    put_field(head, kTextField.offset, kTextField.size, header.text);
    put_padded(head, kCountField.offset, kCountField.size, decimal(selected.size()));
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const std::size_t at = kPackageHeaderSize + i * kPackageEntrySize;
        // stored_sizes gained one value per selected file in the same order, so index i means the
        // same file in both. The extractor adds up these sizes to find the data, so a wrong one
        // would shift every later entry.
        put_padded(head, at, kSizeField, decimal(stored_sizes[i]));
        put_padded(head, at + kSizeField, kPackageNameField, selected[i].stored_name);
    }
    out.seekp(0);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    // Closing writes out what is still buffered, so only after it can the package be reported as
    // written.
    out.close();
    if (out.fail()) return give_up(BuildResult::CannotCreate);
    return BuildResult::Written;
}

}  // namespace vyr
