#include "host/settings_store.h"

#include <QSettings>
#include <QStandardPaths>

#include "platform/text.h"

namespace vyr::gui {

namespace {

QString group_path(const std::string& key) {
    QString g = qt::to_qt(key);
    g.replace('\\', '/');
    while (g.startsWith('/')) g.remove(0, 1);
    while (g.endsWith('/')) g.chop(1);
    return g;
}

}  // namespace

std::string SettingsStore::file_for(const std::string& root) {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return qt::from_qt(base) + "/OrrelObjects/registry/" + root + ".ini";
}

SettingsStore::SettingsStore(const std::string& root) : file_(file_for(root)) {}

void SettingsStore::write_int(const std::string& key, const std::string& name, int value) {
    QSettings s(qt::to_qt(file_), QSettings::IniFormat);
    s.setValue(group_path(key) + "/" + qt::to_qt(name), value);
}

void SettingsStore::write_string(const std::string& key, const std::string& name,
                                 const std::string& value) {
    QSettings s(qt::to_qt(file_), QSettings::IniFormat);
    s.setValue(group_path(key) + "/" + qt::to_qt(name), qt::to_qt(value));
}

std::optional<int> SettingsStore::read_int(const std::string& key, const std::string& name) const {
    QSettings s(qt::to_qt(file_), QSettings::IniFormat);
    QVariant v = s.value(group_path(key) + "/" + qt::to_qt(name));
    bool ok = false;
    int n = v.toInt(&ok);
    if (!v.isValid() || !ok) return std::nullopt;
    return n;
}

std::optional<std::string> SettingsStore::read_string(const std::string& key,
                                                      const std::string& name) const {
    QSettings s(qt::to_qt(file_), QSettings::IniFormat);
    QVariant v = s.value(group_path(key) + "/" + qt::to_qt(name));
    if (!v.isValid()) return std::nullopt;
    return qt::from_qt(v.toString());
}

void SettingsStore::remove_key(const std::string& key) {
    QSettings s(qt::to_qt(file_), QSettings::IniFormat);
    s.remove(group_path(key));
}

}  // namespace vyr::gui
