// Drives. Scripts name drives by letter; this system has one file system tree.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "files/disk_internal.h"
#include "script/engine.h"

namespace vyr::disk {

namespace {

// The drive letters scripts can reach and the folder each stands for. The root file
// system is drive C; every other letter has no root directory ("Does not exist"), and
// its space, label and file-system name read as 0 and the empty text.
struct DriveMapping {
    char letter;
    const char* root;
};
constexpr DriveMapping kDriveMap[] = {
    {'C', "/"},
};

// The kind of drive a file-system type stands for; any type not named here is a hard
// disk.
struct DriveKind {
    std::string_view fs_type;
    const char* drive_type;
};
constexpr DriveKind kDriveKinds[] = {
    {"tmpfs", "RamDisk"},     {"ramfs", "RamDisk"},   {"nfs", "Network"},
    {"nfs4", "Network"},      {"cifs", "Network"},    {"smb3", "Network"},
    {"smbfs", "Network"},     {"9p", "Network"},      {"fuse.sshfs", "Network"},
    {"iso9660", "CD-Rom"},    {"udf", "CD-Rom"},
};

// Labels and file-system names are cut to this many characters.
constexpr std::size_t kMaxVolumeText = 128;

// The mapped root of the drive whose letter begins the argument.
const char* drive_root(std::string_view arg) {
    if (arg.empty()) return nullptr;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(arg[0])));
    for (const DriveMapping& d : kDriveMap)
        if (d.letter == letter) return d.root;
    return nullptr;
}

bool is_octal(char c) { return c >= '0' && c <= '7'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes the octal escapes of /proc/self/mountinfo ("\040" for a blank).
std::string unescape_mount_field(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && is_octal(s[i + 1]) && is_octal(s[i + 2]) &&
            is_octal(s[i + 3])) {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The file-system type mounted at `root`: the last mount there hides the earlier ones.
std::string fs_type_of(const char* root) {
    std::ifstream in("/proc/self/mountinfo");
    std::string line, found;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point options [optional...] - type source ...
        std::istringstream fields(line);
        std::string id, parent, devno, mroot, mount_point, word;
        if (!(fields >> id >> parent >> devno >> mroot >> mount_point)) continue;
        if (unescape_mount_field(mount_point) != root) continue;
        while (fields >> word && word != "-") {
        }
        std::string type;
        if (fields >> type) found = type;
    }
    return found;
}

// The label of the volume holding `root`: /dev/disk/by-label names the devices by label,
// with "\xNN" escapes.
std::string label_of(const char* root) {
    struct stat st{};
    if (::stat(root, &st) != 0) return {};
    DIR* dir = ::opendir("/dev/disk/by-label");
    if (!dir) return {};
    std::string label;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat dev{};
        if (::stat(("/dev/disk/by-label/" + name).c_str(), &dev) != 0) continue;
        if (!S_ISBLK(dev.st_mode) || dev.st_rdev != st.st_dev) continue;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const int hi = i + 3 < name.size() && name[i] == '\\' && name[i + 1] == 'x'
                               ? hex_value(name[i + 2])
                               : -1;
            const int lo = hi >= 0 ? hex_value(name[i + 3]) : -1;
            if (lo >= 0) {
                label += static_cast<char>(hi * 16 + lo);
                i += 3;
            } else {
                label += name[i];
            }
        }
        break;
    }
    ::closedir(dir);
    if (label.size() > kMaxVolumeText) label.resize(kMaxVolumeText);
    return label;
}

// Space figures: computed in 64 bits, written as a 32-bit integer.
R space_text(std::uint64_t bytes, bool megabytes) {
    const std::uint64_t units = megabytes ? bytes / (1024 * 1024) : bytes / 1024;
    return int_to_text(static_cast<std::int32_t>(static_cast<std::uint32_t>(units)));
}

enum class Space : std::uint8_t { Free, Total, ClusterFree };

R space(Engine& e, Space which) {
    const char* root = drive_root(e.args[0]);
    const bool megabytes = flag_on(e.args[1]);
    struct statvfs vfs{};
    if (!root || ::statvfs(root, &vfs) != 0) return "0";
    const std::uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    switch (which) {
    case Space::Free: return space_text(std::uint64_t{vfs.f_bavail} * unit, megabytes);
    case Space::Total: return space_text(std::uint64_t{vfs.f_blocks} * unit, megabytes);
    case Space::ClusterFree: {
        // Cluster size times free clusters, kept to 32 bits before the division: scripts
        // written for 32-bit Windows expect the wrapped figure.
        const auto bytes = static_cast<std::uint32_t>(unit * std::uint64_t{vfs.f_bfree});
        return space_text(bytes, megabytes);
    }
    }
    return "0";
}

}  // namespace

R drive_list(Engine&) {
    std::string letters;
    for (char c = 'A'; c <= 'Z'; ++c) {
        if (!drive_root(std::string_view(&c, 1))) continue;
        if (!letters.empty()) letters += "^^";
        letters += c;
    }
    return letters;
}

R drive_type(Engine& e) {
    const char* root = drive_root(e.args[0]);
    struct stat st{};
    if (!root || ::stat(root, &st) != 0 || !S_ISDIR(st.st_mode)) return "Does not exist";
    const std::string type = fs_type_of(root);
    if (type.empty()) return "Unknown";
    for (const DriveKind& k : kDriveKinds)
        if (k.fs_type == type) return k.drive_type;
    return "Hard disk";
}

R drive_freespace(Engine& e) { return space(e, Space::Free); }
R drive_totalspace(Engine& e) { return space(e, Space::Total); }
R drive_ffreespace(Engine& e) { return space(e, Space::ClusterFree); }

R drive_label(Engine& e) {
    const char* root = drive_root(e.args[0]);
    return root ? label_of(root) : std::string();
}

R drive_sysname(Engine& e) {
    const char* root = drive_root(e.args[0]);
    if (!root) return std::string();
    std::string type = fs_type_of(root);
    if (type.size() > kMaxVolumeText) type.resize(kMaxVolumeText);
    return type;
}

}  // namespace vyr::disk
