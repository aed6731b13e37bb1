#pragma once
// The registry of the original platform as INI files: one file per root ("current_user",
// "local_machine", ...) under the user's configuration folder; "\" in key paths are groups.
#include <optional>
#include <string>

namespace vyr::gui {

class SettingsStore {
public:
    explicit SettingsStore(const std::string& root);
    void write_int(const std::string& key, const std::string& name, int value);
    void write_string(const std::string& key, const std::string& name, const std::string& value);
    std::optional<int> read_int(const std::string& key, const std::string& name) const;
    std::optional<std::string> read_string(const std::string& key, const std::string& name) const;
    void remove_key(const std::string& key);
    static std::string file_for(const std::string& root);

private:
    std::string file_;
};

}  // namespace vyr::gui
