#pragma once
// The registry of the original platform as INI files: one file per root ("current_user",
// "local_machine", ...) under $XDG_CONFIG_HOME/OrrelObjects/registry/; "\" in key paths
// separates keys, which become groups. Key and value names compare without regard to case,
// as the registry's do. Every call reads what is on disk now and a write is on disk when it
// returns, locked against other engines writing the same file, so engines share the store
// as they shared the registry.
#include <optional>
#include <string>
#include <string_view>

namespace vyr::gui {

class SettingsStore {
  public:
    // `root` is a root word; one that names no root means the current user's.
    explicit SettingsStore(std::string_view root);

    bool write_int(const std::string& key, const std::string& name, int value);
    bool write_string(const std::string& key, const std::string& name, const std::string& value);
    std::optional<int> read_int(const std::string& key, const std::string& name) const;
    std::optional<std::string> read_string(const std::string& key, const std::string& name) const;
    bool key_exists(const std::string& key) const;
    // Makes the key (and the keys above it) when missing; true when it exists afterwards.
    bool create_key(const std::string& key);
    // The key with its values and all keys below it; false when there was no such key.
    bool remove_key(const std::string& key);
    // False when the value was not there or could not be removed.
    bool remove_value(const std::string& key, const std::string& name);

    // "classes_root", "current_user", "local_machine", "users" or "current_config".
    static std::string_view root_name(std::string_view word);
    static std::string file_for(std::string_view root);
    const std::string& file() const { return file_; }

  private:
    std::string file_;
};

} // namespace vyr::gui
