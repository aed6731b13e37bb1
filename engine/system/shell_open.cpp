/*
 * Opens a file, folder or address, or prints a file, by starting a separate process. shell_open()
 * sends addresses, folders and files that are not executable to the desktop's opener, and starts
 * programs itself with the words split_words() makes of the parameters. The result tells whether a
 * process was started, not how it ended.
 */
#include "system/shell_open.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "files/paths.h"
#include "platform/text.h"

namespace vyr::system {

// Quotes join rather than split: a "b c"d gives the two words a and b cd. An unclosed quote runs
// to the end of the text.
std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            // Set by the quote itself, so an empty pair of quotes still yields an empty word.
            in_word = true;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (in_word) out.push_back(std::move(word));
            // A moved-from string has no specified content, so it is cleared before the next word.
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) out.push_back(std::move(word));
    return out;
}

namespace {

bool is_address(std::string_view s) {
    const auto colon = s.find(':');
    if (colon == std::string_view::npos || colon < 2) return false; // "c:" is a drive
    // A slash before the colon rules an address out: "/tmp/a:b" stays a path, while "mailto:x"
    // passes.
    for (char c : s.substr(0, colon))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

int open_with_desktop(const QString& target) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return kNoAssociation;
    return QProcess::startDetached(opener, {target}) ? kOpened : kNoAssociation;
}

} // namespace

int shell_open(const std::string& file, const std::string& parameters, const std::string& folder) {
    if (file.empty()) return kFileNotFound;
    // Tested before map_script_path(), so an address is handed on exactly as written.
    if (is_address(file)) return open_with_desktop(qt::to_qt(file));
    const QString path = qt::to_qt(map_script_path(file));
    QString dir;
    if (!folder.empty()) {
        dir = qt::to_qt(map_script_path(folder));
        if (!QFileInfo(dir).isDir()) return kPathNotFound;
    }
    QFileInfo info(path);
    QString program;
    if (info.exists()) {
        // Folders usually carry the execute permission too, so they are tested for by name of type
        // before it is trusted to mean a program.
        if (info.isDir() || !info.isExecutable()) return open_with_desktop(info.absoluteFilePath());
        program = info.absoluteFilePath();
    } else if (!path.contains('/')) {
        program = QStandardPaths::findExecutable(path); // a program named as on a command line
    }
    if (program.isEmpty()) return kFileNotFound;
    QStringList args;
    for (const std::string& w : split_words(parameters))
        args << qt::to_qt(w);
    // An empty dir lets the program inherit this process's working folder.
    return QProcess::startDetached(program, args, dir) ? kOpened : kFileNotFound;
}

int shell_print(const std::string& file) {
    const QString path = qt::to_qt(map_script_path(file));
    if (!QFileInfo(path).isFile()) return kFileNotFound;
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (lp.isEmpty()) return kNoAssociation;
    return QProcess::startDetached(lp, {QStringLiteral("--"), QFileInfo(path).absoluteFilePath()})
               ? kOpened
               : kNoAssociation;
}

} // namespace vyr::system
