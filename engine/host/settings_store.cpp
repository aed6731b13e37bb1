#include "host/settings_store.h"

#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include "platform/file_lock.h"
#include "platform/text.h"

namespace vyr::gui {

namespace {

using platform::FileLock;
using platform::FileStamp;

// The registry's own limits: deeper or longer names cannot be opened there either.
constexpr qsizetype kDeepestKey = 512;
constexpr qsizetype kLongestKeyName = 255;
constexpr qsizetype kLongestValueName = 16383;

constexpr std::string_view kRoots[] = {"classes_root", "current_user", "local_machine", "users",
                                       "current_config"};

// How names sit in the file. A key name is folded to lower case (names compare without
// regard to case) and gets "%" and "/" escaped, and a leading "." too. A value's entry is "."
// followed by its escaped name, so a value never meets a sub-key of the same name; an empty
// key is kept by the entry "%", which no name can produce.
const QString kKeyMarker = QStringLiteral("%");

QString escaped(const QString& name) {
    const QString folded = name.toLower();
    QString out;
    out.reserve(folded.size());
    for (QChar c : folded) {
        if (c == '%')
            out += QLatin1String("%25");
        else if (c == '/')
            out += QLatin1String("%2F");
        else
            out += c;
    }
    if (out.startsWith('.')) out.replace(0, 1, QLatin1String("%2E"));
    return out;
}

// The group of a key path; none when the registry could not hold the key.
std::optional<QString> group_of(const std::string& key) {
    const QStringList parts = qt::to_qt(key).split('\\', Qt::SkipEmptyParts);
    if (parts.size() > kDeepestKey) return std::nullopt;
    QStringList out;
    for (const QString& part : parts) {
        if (part.size() > kLongestKeyName) return std::nullopt;
        out << escaped(part);
    }
    return out.join('/');
}

QString child(const QString& group, const QString& entry) {
    return group.isEmpty() ? entry : group + '/' + entry;
}

std::optional<QString> value_entry(const QString& group, const std::string& name) {
    const QString n = qt::to_qt(name);
    if (n.size() > kLongestValueName) return std::nullopt;
    return child(group, '.' + escaped(n));
}

bool has_key(QSettings& s, const QString& group) {
    if (group.isEmpty()) return true;
    s.beginGroup(group);
    const bool found = !s.childKeys().isEmpty() || !s.childGroups().isEmpty();
    s.endGroup();
    return found;
}

// Script texts are bytes: kept as text when they read back unchanged, else as bytes.
QVariant stored(const std::string& value) {
    QString text = qt::to_qt(value);
    if (qt::from_qt(text) == value) return text;
    return QByteArray(value.data(), static_cast<qsizetype>(value.size()));
}

std::string loaded(const QVariant& v) {
    if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        return std::string(b.constData(), static_cast<std::size_t>(b.size()));
    }
    // A list is what a hand-edited line with commas reads as.
    if (v.typeId() == QMetaType::QStringList) return qt::from_qt(v.toStringList().join(", "));
    return qt::from_qt(v.toString());
}

std::string folder() {
    return qt::from_qt(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) +
           "/OrrelObjects/registry";
}

// A file that is not a plain file (a folder, a pipe, a device another program put there)
// is neither read nor replaced: opening a pipe would wait forever.
bool usable(const FileStamp& s) {
    return !s.exists || s.regular;
}

// Reads under a shared lock, so that no write is half done meanwhile; QSettings reads the file
// again whenever it changed since it last read it.
template <class Read>
auto read_locked(const std::string& file, Read read) -> decltype(read(std::declval<QSettings&>())) {
    if (!usable(platform::stamp_of(file))) return {};
    FileLock lock(file.substr(0, file.size() - 4) + ".lock", FileLock::Mode::Shared);
    QSettings s(qt::to_qt(file), QSettings::IniFormat);
    if (s.status() == QSettings::AccessError) return {};
    return read(s);
}

// Read, change and write back under the file's lock; true when the file was written. The
// change answers whether there is anything to write.
template <class Change> bool modify(const std::string& file, Change change) {
    const std::string dir = file.substr(0, file.rfind('/'));
    if (!platform::make_private_folders(dir)) return false;
    FileLock lock(file.substr(0, file.size() - 4) + ".lock", FileLock::Mode::Exclusive);
    if (!lock.held()) return false;
    const FileStamp before = platform::stamp_of(file);
    if (!usable(before)) return false;
    {
        QSettings s(qt::to_qt(file), QSettings::IniFormat);
        // An unreadable file is not replaced: what it holds would be lost.
        if (s.status() == QSettings::AccessError) return false;
        if (!change(s)) return false;
        s.sync();
    }
    // The file is replaced as a whole by a new one; its status may still tell of an earlier
    // damaged read, so the new file is the sign of a write.
    const FileStamp after = platform::stamp_of(file);
    const bool written =
        after.exists && after.regular &&
        (!before.exists || after.inode != before.inode || after.device != before.device);
    platform::advance_modified_time(file, before);
    return written;
}

} // namespace

std::string_view SettingsStore::root_name(std::string_view word) {
    for (std::string_view root : kRoots) {
        if (root.size() != word.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < root.size() && same; ++i) {
            char c = word[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == root[i];
        }
        if (same) return root;
    }
    return "current_user";
}

std::string SettingsStore::file_for(std::string_view root) {
    return folder() + "/" + std::string(root_name(root)) + ".ini";
}

SettingsStore::SettingsStore(std::string_view root) : file_(file_for(root)) {}

bool SettingsStore::write_int(const std::string& key, const std::string& name, int value) {
    const auto group = group_of(key);
    const auto entry = group ? value_entry(*group, name) : std::nullopt;
    if (!entry) return false;
    return modify(file_, [&](QSettings& s) {
        s.setValue(*entry, value);
        return true;
    });
}

bool SettingsStore::write_string(const std::string& key, const std::string& name,
                                 const std::string& value) {
    const auto group = group_of(key);
    const auto entry = group ? value_entry(*group, name) : std::nullopt;
    if (!entry) return false;
    return modify(file_, [&](QSettings& s) {
        s.setValue(*entry, stored(value));
        return true;
    });
}

std::optional<int> SettingsStore::read_int(const std::string& key, const std::string& name) const {
    const std::optional<std::string> text = read_string(key, name);
    if (!text) return std::nullopt;
    bool ok = false;
    const int n = qt::to_qt(*text).trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

std::optional<std::string> SettingsStore::read_string(const std::string& key,
                                                      const std::string& name) const {
    const auto group = group_of(key);
    const auto entry = group ? value_entry(*group, name) : std::nullopt;
    if (!entry) return std::nullopt;
    return read_locked(file_, [&](QSettings& s) -> std::optional<std::string> {
        const QVariant v = s.value(*entry);
        if (!v.isValid()) return std::nullopt;
        return loaded(v);
    });
}

bool SettingsStore::key_exists(const std::string& key) const {
    const auto group = group_of(key);
    if (!group) return false;
    return read_locked(file_,
                       [&](QSettings& s) -> std::optional<bool> { return has_key(s, *group); })
        .value_or(false);
}

bool SettingsStore::create_key(const std::string& key) {
    const auto group = group_of(key);
    if (!group) return false;
    if (group->isEmpty() || key_exists(key)) return true;
    modify(file_, [&](QSettings& s) {
        if (has_key(s, *group)) return false; // another engine made it meanwhile
        s.setValue(child(*group, kKeyMarker), QString());
        return true;
    });
    return key_exists(key);
}

bool SettingsStore::remove_key(const std::string& key) {
    const auto group = group_of(key);
    // The root itself is not a key that can go.
    if (!group || group->isEmpty()) return false;
    return modify(file_, [&](QSettings& s) {
        if (!has_key(s, *group)) return false;
        s.remove(*group);
        // The key above stays, also when this was all it held.
        const qsizetype slash = group->lastIndexOf('/');
        if (slash > 0) s.setValue(child(group->left(slash), kKeyMarker), QString());
        return true;
    });
}

bool SettingsStore::remove_value(const std::string& key, const std::string& name) {
    const auto group = group_of(key);
    const auto entry = group ? value_entry(*group, name) : std::nullopt;
    if (!entry) return false;
    return modify(file_, [&](QSettings& s) {
        if (!s.contains(*entry)) return false;
        s.remove(*entry);
        if (!group->isEmpty()) s.setValue(child(*group, kKeyMarker), QString());
        return true;
    });
}

} // namespace vyr::gui
