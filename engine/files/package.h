#pragma once
// Package files (".vyr"): a 305-byte header, a directory of 57-byte entries and the files'
// bytes one after another. Entries whose stored name ends with "__" hold a file in the
// engine's compressed form (files/codec.h) and are extracted under the name without "__".
//
// Engine state stays with the caller: the current header values come in and go out through
// a PackageHeader, the random generator and the message and pump services are callbacks,
// and registering the package's running instance is left to the host.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vyr {

inline constexpr std::size_t kPackageHeaderSize = 305;
inline constexpr std::size_t kPackageEntrySize = 57;
inline constexpr std::size_t kPackageNameField = 45;
// A package holds at most this many files; a directory claiming more is damaged.
inline constexpr std::size_t kPackageMaxFiles = 4999;

// The header fields. Texts longer than their field are cut when a package is built.
struct PackageHeader {
    std::string family_id;   // FamilyId, 10 bytes
    std::string package_id;  // PackageId, 16 bytes
    std::string parent_id;   // ParentId, 16 bytes
    std::string title;       // PackageTitle, 50 bytes
    std::string text;        // PackageText, 200 bytes
    std::string count_field;  // the 12-byte file count as stored (set by reading only)
};

// The engine's random generator: any non-negative int per call.
using RandomSource = std::function<int()>;

// Sixteen characters: two digits, four capital letters, four digits, four letters, two digits.
std::string make_random_id(const RandomSource& random);

// PackageId^^ParentId^^PackageTitle^^PackageText^^FamilyId^^count field, or none when the
// file does not exist or is shorter than a header.
std::optional<std::string> read_package_header(const std::filesystem::path& package);

struct ExtractOptions {
    // Where to extract; none means <temp_folder>/dedazaziv/.
    std::optional<std::filesystem::path> target;
    // The user's temporary folder (the system's when empty).
    std::filesystem::path temp_folder;
    // When the package is missing: show "Cannot find <path>" and ask the host to terminate.
    bool report_missing = false;
    // Extract into a fresh <temp_folder>/dedazaziv/<PackageId>-<random id>/ instead.
    bool make_work_folder = false;
    // Stored names to extract, "^^"-separated; empty extracts everything.
    std::string filter;
    RandomSource random;  // for the work folder's random id (a default one when empty)
    std::function<void(std::string_view)> show_message;
    std::function<void()> request_terminate;
};

struct ExtractResult {
    bool ok = false;
    std::string error;             // what went wrong, in words the caller can show
    std::filesystem::path folder;  // the folder extracted into (the work folder when made)
    explicit operator bool() const { return ok; }
};

// Reads the header into `header` (the engine's current header values), then extracts the
// selected entries. A damaged package, or an entry whose name could leave the target folder
// ("/", "\", ":", "..", empty), fails before anything is written; an entry that fails while
// being written is removed again.
ExtractResult extract_package(const std::filesystem::path& package, PackageHeader& header,
                              const ExtractOptions& options = {});

enum class BuildResult : int {
    Written = 0,
    CannotCreate = 1,  // the package cannot be created or written
    TooManyFiles = 2,  // 5000 or more files selected
    CannotOpen = 3,    // a selected file cannot be opened or read to its end
    CannotSize = 4,    // a selected file's size cannot be read
    NameTooLong = 5,   // a selected file's name has 45 characters or more
};

const char* build_result_text(BuildResult result);

struct BuildOptions {
    // When not empty, only files whose lower-cased name occurs in the lower-cased filter.
    std::string filter;
    // Also store files with the reserved extension ".w".
    bool include_reserved = false;
    // Written as the package's FamilyId (the other fields come from the header values).
    std::string family_id;
    // Called between the retries of a file that cannot be opened.
    std::function<void()> pump_messages;
};

// Packages the files of `source_folder` (sub-folders are skipped) into `package`.
BuildResult build_package(const std::filesystem::path& source_folder,
                          const std::filesystem::path& package, const PackageHeader& header,
                          const BuildOptions& options = {});

}  // namespace vyr
