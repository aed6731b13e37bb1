// extract_package over arbitrary bytes: the input is written as a package and extracted into
// a folder of its own (or into a fresh work folder); afterwards nothing may exist outside
// that folder but the package itself, and the folder holds plain files only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "files/package.h"

namespace fs = std::filesystem;

namespace {

// The folder each run works in (the box, inside an outer folder that must hold nothing else),
// made afresh and removed at the end of the run: libFuzzer may end the process without
// running destructors.
const fs::path& outer() {
    static const fs::path path = [] {
        // A million extractions churn the file system: keep them in memory where possible.
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm")
                                                                : fs::temp_directory_path();
        return base / ("vyr-fuzz-extract-" + std::to_string(std::random_device{}()));
    }();
    return path;
}

const fs::path& box() {
    static const fs::path path = outer() / "box";
    return path;
}

// Every entry below `folder` is a regular file directly inside it.
bool holds_plain_files_only(const fs::path& folder) {
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.is_symlink() || !e.is_regular_file() || e.path().parent_path() != folder) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path package = box() / "input.vyr";
    const fs::path target = box() / "out";
    const fs::path temp = box() / "tmp";
    fs::create_directories(box());
    {
        std::ofstream out(package, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fs::create_directories(target);
    fs::create_directories(temp);

    vyr::ExtractOptions options;
    options.temp_folder = temp;
    options.random = [n = 0]() mutable { return n++; };
    // Odd sizes exercise the work folder, even ones a given target.
    options.make_work_folder = size % 2 == 1;
    if (!options.make_work_folder) options.target = target;
    vyr::PackageHeader header;
    const vyr::ExtractResult result = vyr::extract_package(package, header, options);

    if (!result.ok && result.error.empty()) std::abort();
    // Only the box in the outer folder; only the package, the target and the temporary
    // folder in the box.
    for (const auto& e : fs::directory_iterator(outer())) {
        if (e.path() != box()) std::abort();
    }
    for (const auto& e : fs::directory_iterator(box())) {
        if (e.path() != package && e.path() != target && e.path() != temp) std::abort();
    }
    if (!holds_plain_files_only(target)) std::abort();
    if (options.make_work_folder) {
        const fs::path shared = temp / "dedazaziv";
        if (fs::exists(shared)) {
            for (const auto& e : fs::directory_iterator(shared)) {
                if (!e.is_directory() || e.is_symlink() || !holds_plain_files_only(e.path())) {
                    std::abort();
                }
            }
        }
        for (const auto& e : fs::directory_iterator(temp)) {
            if (e.path() != shared) std::abort();
        }
    } else if (!fs::is_empty(temp)) {
        std::abort();
    }
    fs::remove_all(outer());
    return 0;
}
