#pragma once
// Shared by the files of the disk family: its handlers (named by the command table in
// disk_family.cpp) and the file access they have in common.
#include <cstdint>
#include <string>
#include <string_view>

#include "script/result.h"

namespace vyr {
class Engine;
}

namespace vyr::disk {

using R = ResultText;

// ---- handlers ----
// disk_files.cpp
R file_copy(Engine& e);
R file_move(Engine& e);
R file_delete(Engine& e);
R file_exists(Engine& e);
R file_size(Engine& e);
R file_compress(Engine& e);
R file_expand(Engine& e);
R file_load(Engine& e);
R file_load_decode(Engine& e);
R file_save(Engine& e);
R file_save_encode(Engine& e);
R file_merge(Engine& e);
// disk_arrays.cpp
R file_load_array(Engine& e);
R file_load_array_append(Engine& e);
R file_save_array(Engine& e);
R file_save_array_encode(Engine& e);
// disk_dates.cpp
R file_older(Engine& e);
R file_date_get(Engine& e);
R file_date_set(Engine& e);
// disk_listing.cpp
R file_list(Engine& e);
R folder_list(Engine& e);
R folder_exists(Engine& e);
// disk_folders.cpp
R folder_create(Engine& e);
R folder_remove(Engine& e);
R folder_setassystem(Engine& e);
// disk_drives.cpp
R drive_list(Engine& e);
R drive_type(Engine& e);
R drive_freespace(Engine& e);
R drive_totalspace(Engine& e);
R drive_ffreespace(Engine& e);
R drive_label(Engine& e);
R drive_sysname(Engine& e);
// disk_dialogs.cpp
R dialog_folder(Engine& e);
R dialog_open(Engine& e);
R dialog_save(Engine& e);
R dialog_save_getfilter(Engine& e);
void reset_dialog_state(const Engine& e);

// ---- file access (disk_io.cpp) ----

// Scripts see "files" as Windows shows them: only regular files (after links) are
// files. Devices, pipes and sockets are not, so a load can neither block on a pipe nor
// read an endless device.

// Where a file operation ended. NotOpened is the quiet failure (missing, a folder, no
// permission); Failed is an error after the file was open, which the commands report.
enum class Io : std::uint8_t { Ok, NotOpened, Failed };

// The largest text a file read gives: a 32-bit engine could hold no more.
inline constexpr std::uint64_t kMaxFileText = 0x7FFFFFFF;

// A script's path as this system names it ("\" separators, drive letters mapped).
std::string script_path(std::string_view path);

// False for the empty path, and for one holding a zero byte, which the system would cut
// short and so name a different file than the script gave.
bool usable_path(const std::string& path);

// On/off arguments: "1" as the first character means on.
inline bool flag_on(std::string_view arg) { return !arg.empty() && arg[0] == '1'; }

// A separator argument: its first byte, the byte 1 when it is empty.
inline char separator_of(std::string_view arg) { return arg.empty() ? '\x01' : arg[0]; }

// Opens a regular file for reading without blocking; -1 when it cannot be.
int open_for_reading(const std::string& path);

// Reads a file up to (not including) the first `stop` byte or its end into `out`.
Io read_until(const std::string& path, char stop, std::string& out);

// A file text as scripts read it: up to the first zero byte.
inline Io read_text(const std::string& path, std::string& out) {
    return read_until(path, '\0', out);
}

// Creates or truncates a regular file and writes the bytes.
Io write_file(const std::string& path, std::string_view bytes);

// The Windows read-only attribute maps to "nobody may write": such a file cannot be
// overwritten, deleted or re-dated, even by a process whose rights would allow it.
bool is_read_only(const std::string& path);

// Copies a regular file as Windows' CopyFile does; false leaves no partial copy.
bool copy_file(const std::string& from, const std::string& to, bool fail_if_exists);

// The error texts of the family.
inline constexpr std::string_view kCannotRead = "Cannot read file.";
inline constexpr std::string_view kCannotWrite = "Cannot write file.";
inline constexpr std::string_view kCannotMerge = "Cannot merge file.";

}  // namespace vyr::disk
