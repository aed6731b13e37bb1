#include "platform/desktop_launcher.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include "platform/text.h"

namespace vyr::platform {

namespace {

constexpr std::string_view kSuffix = ".desktop";

std::string utf8(std::string_view bytes) {
    return qt::from_qt(qt::to_qt(bytes));
}

bool ends_with_suffix(std::string_view path) {
    if (path.size() < kSuffix.size()) return false;
    const std::string_view tail = path.substr(path.size() - kSuffix.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kSuffix[i]) return false;
    }
    return true;
}

// A value of type string: line breaks, tabs and backslashes escaped, a leading blank kept
// as "\s"; other control characters cannot be written and are left out.
std::string string_value(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) break;
            if (c == ' ' && out.empty())
                out += "\\s";
            else
                out += c;
        }
    }
    return out;
}

// One argument of the Exec key: quoted when it holds a character the format reserves, with
// the characters that stay special inside quotes escaped; "%" doubled so that no argument
// reads as a field code.
std::string exec_argument(std::string_view arg) {
    static constexpr std::string_view kReserved = " \t\n\r\"'\\><~|&;$*?#()`";
    bool quote = arg.empty();
    for (char c : arg)
        if (kReserved.find(c) != std::string_view::npos) quote = true;
    std::string out;
    if (quote) out += '"';
    for (char c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    if (quote) out += '"';
    return out;
}

// Documents and folders open through a link; anything else is run as a program (also a
// program that is not there yet, or one found on the PATH).
bool is_program(const std::string& target) {
    const QFileInfo info(qt::to_qt(target));
    if (!info.exists()) return true;
    return info.isFile() && info.isExecutable();
}

} // namespace

std::string launcher_path(std::string_view path) {
    std::string out(path);
    if (!ends_with_suffix(path)) out += kSuffix;
    return out;
}

std::vector<std::string> split_command_line(std::string_view line) {
    std::vector<std::string> out;
    std::string cur;
    bool in_arg = false, quoted = false;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (in_arg) out.push_back(std::move(cur));
            cur.clear();
            in_arg = false;
            ++i;
            continue;
        }
        in_arg = true;
        if (c == '\\') {
            std::size_t k = 0;
            while (i + k < line.size() && line[i + k] == '\\')
                ++k;
            i += k;
            if (i < line.size() && line[i] == '"') {
                // 2n backslashes and a quote: n backslashes, the quote groups; 2n+1: n
                // backslashes and a quote of the text.
                cur.append(k / 2, '\\');
                if (k % 2 == 1) {
                    cur += '"';
                    ++i;
                }
            } else {
                cur.append(k, '\\');
            }
            continue;
        }
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                cur += '"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        cur += c;
        ++i;
    }
    if (in_arg) out.push_back(std::move(cur));
    return out;
}

std::string desktop_entry(std::string_view name, const LauncherSpec& spec) {
    const std::string target = utf8(spec.target);
    std::string text = "[Desktop Entry]\n";
    if (is_program(spec.target)) {
        text += "Type=Application\n";
        std::string exec = exec_argument(target);
        for (const std::string& arg : split_command_line(spec.arguments))
            exec += " " + exec_argument(utf8(arg));
        text += "Exec=" + string_value(exec) + "\n";
    } else {
        const QString url =
            QUrl::fromLocalFile(qt::to_qt(spec.target)).toString(QUrl::FullyEncoded);
        text += "Type=Link\nURL=" + string_value(qt::from_qt(url)) + "\n";
    }
    text += "Name=" + string_value(utf8(name)) + "\n";
    if (!spec.description.empty()) text += "Comment=" + string_value(utf8(spec.description)) + "\n";
    if (!spec.icon.empty()) text += "Icon=" + string_value(utf8(spec.icon)) + "\n";
    return text;
}

bool write_launcher(std::string_view path, const LauncherSpec& spec) {
    const std::string file = launcher_path(path);
    // The name people see: the file's name without ".desktop" (and without the ".lnk" of a
    // name written for the original platform).
    std::string name = file.substr(file.rfind('/') + 1);
    name.resize(name.size() - kSuffix.size());
    if (name.size() > 4) {
        std::string tail = name.substr(name.size() - 4);
        for (char& c : tail)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (tail == ".lnk") name.resize(name.size() - 4);
    }
    if (name.empty()) name = spec.target.substr(spec.target.rfind('/') + 1);

    QSaveFile out(qt::to_qt(file));
    if (!out.open(QIODevice::WriteOnly)) return false;
    const std::string text = desktop_entry(name, spec);
    if (out.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !out.commit())
        return false;
    QFile written(qt::to_qt(file));
    QFileDevice::Permissions p = written.permissions();
    if (p & QFileDevice::ReadOwner) p |= QFileDevice::ExeOwner;
    if (p & QFileDevice::ReadGroup) p |= QFileDevice::ExeGroup;
    if (p & QFileDevice::ReadOther) p |= QFileDevice::ExeOther;
    return written.setPermissions(p);
}

} // namespace vyr::platform
