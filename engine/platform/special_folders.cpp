#include "platform/special_folders.h"

#include <QDir>
#include <QStandardPaths>

#include "platform/text.h"

namespace vyr::platform {

namespace {

using SP = QStandardPaths;

QString home(SP::StandardLocation where) {
    return SP::writableLocation(where);
}
QString config() {
    return home(SP::GenericConfigLocation);
} // $XDG_CONFIG_HOME, ~/.config
QString data() {
    return home(SP::GenericDataLocation);
} // $XDG_DATA_HOME, ~/.local/share
QString cache() {
    return home(SP::GenericCacheLocation);
} // $XDG_CACHE_HOME, ~/.cache

struct Mapping {
    const char* name; // as the original platform registers it, lower case
    QString (*folder)();
};

// Every special folder a script can name, and where it is here. The user folders (desktop,
// documents, pictures, ...) follow ~/.config/user-dirs.dirs as the desktop does.
//
//   name           | folder here                          | why
//   desktop        | XDG desktop folder (~/Desktop)       | the same thing
//   personal       | XDG documents folder (~/Documents)   | "My Documents"
//   my pictures    | XDG pictures folder                  | the same thing
//   my music       | XDG music folder                     | the same thing
//   my video       | XDG videos folder                    | the same thing
//   programs       | $XDG_DATA_HOME/applications          | the launchers of the applications menu
//   start menu     | $XDG_DATA_HOME/applications          | the menu has no other folder of its own
//   startup        | $XDG_CONFIG_HOME/autostart           | launchers started at log-in
//   recent         | $XDG_DATA_HOME/RecentDocuments       | links to recent files, as the
//                  |                                      | original's folder of shortcuts
//   cookies        | $XDG_CACHE_HOME/OrrelObjects/cookies | a cache folder of the engine's own
//   history        | $XDG_CACHE_HOME/OrrelObjects/history | a cache folder of the engine's own
//   cache          | $XDG_CACHE_HOME                      | the user's cache
//   fonts          | $XDG_DATA_HOME/fonts                 | fonts installed for the user
//   appdata        | $XDG_CONFIG_HOME                     | programs' settings of the user
//   local appdata  | $XDG_DATA_HOME                       | programs' data of the user
//   favorites      | none                                 | bookmarks belong to each browser
//
// Any other name (sendto, nethood, templates, ...) has no folder either. A name without a
// folder answers the empty text, and the path commands then hand back "/" and the file name.
constexpr Mapping kShellFolders[] = {
    {"desktop", [] { return home(SP::DesktopLocation); }},
    {"personal", [] { return home(SP::DocumentsLocation); }},
    {"my pictures", [] { return home(SP::PicturesLocation); }},
    {"my music", [] { return home(SP::MusicLocation); }},
    {"my video", [] { return home(SP::MoviesLocation); }},
    {"programs", [] { return data() + "/applications"; }},
    {"start menu", [] { return data() + "/applications"; }},
    {"startup", [] { return config() + "/autostart"; }},
    {"recent", [] { return data() + "/RecentDocuments"; }},
    {"cookies", [] { return cache() + "/OrrelObjects/cookies"; }},
    {"history", [] { return cache() + "/OrrelObjects/history"; }},
    {"cache", [] { return cache(); }},
    {"fonts", [] { return data() + "/fonts"; }},
    {"appdata", [] { return config(); }},
    {"local appdata", [] { return data(); }},
    {"favorites", [] { return QString(); }},
};

//   programfiles   | /usr/bin                             | where installed programs are
//   system         | /usr/lib                             | the system's libraries
//   windows        | /                                    | the system's own top folder
constexpr Mapping kSystemFolders[] = {
    {"programfiles", [] { return QStringLiteral("/usr/bin"); }},
    {"system", [] { return QStringLiteral("/usr/lib"); }},
    {"windows", [] { return QStringLiteral("/"); }},
};

bool same_name(std::string_view a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return i == a.size() && !b[i];
}

template <std::size_t N> std::string look_up(const Mapping (&table)[N], std::string_view name) {
    for (const Mapping& m : table) {
        if (!same_name(name, m.name)) continue;
        QString folder = m.folder();
        if (folder.isEmpty()) return {};
        if (!folder.endsWith('/')) folder += '/';
        return qt::from_qt(folder);
    }
    return {};
}

} // namespace

std::string shell_folder(std::string_view name) {
    return look_up(kShellFolders, name);
}

std::string system_folder(std::string_view name) {
    return look_up(kSystemFolders, name);
}

std::string temp_root() {
    return qt::from_qt(QDir::tempPath());
}

} // namespace vyr::platform
