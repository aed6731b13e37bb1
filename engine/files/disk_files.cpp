// Whole files: copy, move, delete, tests, compression, and texts loaded and saved.
#include <sys/stat.h>
#include <unistd.h>

#include "files/codec.h"
#include "files/disk_internal.h"
#include "script/code_file.h"
#include "script/engine.h"

namespace vyr::disk {

namespace {

// What the codec may write to: nothing, or a regular file that is not read-only. The
// codec opens with streams, which would block on a pipe.
bool codec_destination_ok(const std::string& path) {
    struct stat st{};
    if (!usable_path(path)) return false;
    if (::stat(path.c_str(), &st) != 0) return true;
    return S_ISREG(st.st_mode) && !is_read_only(path);
}

bool codec_source_ok(const std::string& path) {
    int fd = open_for_reading(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

R save_text(Engine& e, bool encode) {
    const std::string path = script_path(e.args[0]);
    std::string text = e.args[1];
    if (encode) complement_bytes(text);
    // A file that cannot be created is silently not written.
    if (write_file(path, text) == Io::Failed) e.report_script_error(kCannotWrite);
    return std::nullopt;
}

}  // namespace

R file_copy(Engine& e) {
    return bool_to_text(copy_file(script_path(e.args[0]), script_path(e.args[1]), flag_on(e.args[2])));
}

R file_move(Engine& e) {
    const std::string from = script_path(e.args[0]);
    const std::string to = script_path(e.args[1]);
    if (!copy_file(from, to, flag_on(e.args[2]))) return "0";
    // A read-only source is not deleted (see file_delete); the copy remains.
    if (is_read_only(from)) return "0";
    return bool_to_text(::unlink(from.c_str()) == 0);
}

R file_delete(Engine& e) {
    const std::string path = script_path(e.args[0]);
    struct stat st{};
    if (!usable_path(path) || ::lstat(path.c_str(), &st) != 0) return "0";
    if (S_ISDIR(st.st_mode)) return "0";
    // A read-only file is refused, as Windows refuses it. A link goes itself, whatever
    // its target.
    if (!S_ISLNK(st.st_mode) && is_read_only(path)) return "0";
    return bool_to_text(::unlink(path.c_str()) == 0);
}

R file_exists(Engine& e) {
    int fd = open_for_reading(script_path(e.args[0]));
    if (fd < 0) return "0";
    ::close(fd);
    return "1";
}

R file_size(Engine& e) {
    int fd = open_for_reading(script_path(e.args[0]));
    if (fd < 0) return "-1";
    struct stat st{};
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) return "-1";
    // The size is a 32-bit integer: 4 GB and more wrap, as they did.
    return int_to_text(static_cast<std::int32_t>(static_cast<std::uint32_t>(st.st_size)));
}

R file_compress(Engine& e) {
    const std::string from = script_path(e.args[0]);
    const std::string to = script_path(e.args[1]);
    if (!codec_source_ok(from) || !codec_destination_ok(to)) return "0";
    return int_to_text(compress_file(from, to));
}

R file_expand(Engine& e) {
    const std::string from = script_path(e.args[0]);
    const std::string to = script_path(e.args[1]);
    if (!codec_source_ok(from) || !codec_destination_ok(to)) return "0";
    return int_to_text(expand_file(from, to));
}

R file_load(Engine& e) {
    std::string text;
    if (read_text(script_path(e.args[0]), text) == Io::Failed) {
        e.report_script_error(kCannotRead);
        return std::nullopt;
    }
    return text;
}

R file_load_decode(Engine& e) {
    // The decoded text ends where a decoded byte is zero: read up to the first 0xFF.
    std::string text;
    if (read_until(script_path(e.args[0]), '\xFF', text) == Io::Failed) {
        e.report_script_error(kCannotRead);
        return std::nullopt;
    }
    complement_bytes(text);
    return text;
}

R file_save(Engine& e) { return save_text(e, false); }

R file_save_encode(Engine& e) { return save_text(e, true); }

R file_merge(Engine& e) {
    const std::string first = script_path(e.args[0]);
    const std::string second = script_path(e.args[1]);
    const std::string out = script_path(e.args[2]);
    // Both are read before the output is created, so the output may be one of them. A
    // file that cannot be opened reads as the empty text, as for a load; zero bytes end
    // each text and are not carried over.
    std::string a, b;
    if (read_text(first, a) == Io::Failed || read_text(second, b) == Io::Failed) {
        e.report_script_error(kCannotMerge);
        return std::nullopt;
    }
    try {
        a += b;
    } catch (const std::exception&) {
        e.report_script_error(kCannotMerge);
        return std::nullopt;
    }
    b = std::string();
    if (write_file(out, a) == Io::Failed) e.report_script_error(kCannotMerge);
    return std::nullopt;
}

}  // namespace vyr::disk
