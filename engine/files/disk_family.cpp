// The "disk" family: files, folders, drives and the file dialogs. The table below is the
// whole command set; a statement whose words are not a row goes to the script's own
// function of that name.
#include <string_view>

#include "files/disk_internal.h"
#include "script/engine.h"

namespace vyr {

namespace {

using namespace disk;

// One row ties up to four name words to the handler that runs them. An empty word is part of the
// pattern: it matches only a statement that has nothing in that place, so it is no wildcard. The
// views point at string literals, which outlive every lookup.
struct Command {
    std::string_view group, member, variant, subvariant;  // name words 1 to 4
    FamilyHandler run;
};

// As all four words must match, a longer command needs no place before its shorter form: "file
// load array append" cannot stop at the "file load array" row. Were two rows equal, the first
// would win.
constexpr Command kCommands[] = {
    {"file", "copy", "", "", file_copy},
    {"file", "move", "", "", file_move},
    {"file", "delete", "", "", file_delete},
    {"file", "exists", "", "", file_exists},
    {"file", "size", "", "", file_size},
    {"file", "compress", "", "", file_compress},
    {"file", "expand", "", "", file_expand},
    {"file", "list", "", "", file_list},
    {"file", "older", "", "", file_older},
    {"file", "date", "get", "", file_date_get},
    {"file", "date", "set", "", file_date_set},
    {"file", "load", "", "", file_load},
    {"file", "load", "decode", "", file_load_decode},
    {"file", "load", "array", "", file_load_array},
    {"file", "load", "array", "append", file_load_array_append},
    {"file", "save", "", "", file_save},
    {"file", "save", "encode", "", file_save_encode},
    {"file", "save", "array", "", file_save_array},
    {"file", "save", "array", "encode", file_save_array_encode},
    {"file", "merge", "", "", file_merge},
    {"folder", "create", "", "", folder_create},
    {"folder", "remove", "", "", folder_remove},
    {"folder", "exists", "", "", folder_exists},
    {"folder", "list", "", "", folder_list},
    {"folder", "setassystem", "", "", folder_setassystem},
    {"drive", "list", "", "", drive_list},
    {"drive", "type", "", "", drive_type},
    {"drive", "freespace", "", "", drive_freespace},
    {"drive", "totalspace", "", "", drive_totalspace},
    {"drive", "ffreespace", "", "", drive_ffreespace},
    {"drive", "label", "", "", drive_label},
    {"drive", "sysname", "", "", drive_sysname},
    {"dialogbox", "folder", "", "", dialog_folder},
    {"dialogbox", "open", "", "", dialog_open},
    {"dialogbox", "save", "", "", dialog_save},
    {"dialogbox", "save", "getfilter", "", dialog_save_getfilter},
};

ResultText disk_family(Engine& e) {
    const auto& h = e.header;
    // A fifth name word rules out every row, since rows hold four; without this test "file load
    // array append x" would run the append handler and its last word would be lost.
    if (h[5].empty()) {
        for (const Command& c : kCommands) {
            if (c.group == h[1] && c.member == h[2] && c.variant == h[3] &&
                c.subvariant == h[4])
                return c.run(e);
        }
    }
    return e.call_user_command();
}

}  // namespace

// Dialog memory is replaced by a fresh DiskState before the handler is registered, so filters and
// filter choices kept from earlier dialogs do not carry over an install.
void install_disk_family(Engine& e) {
    reset_dialog_state(e);
    e.set_family(Family::Disk, disk_family);
}

}  // namespace vyr
