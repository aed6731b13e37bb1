#pragma once
// Starting programs and opening documents through the desktop, as scripts ask the shell
// to: never through a command interpreter.
#include <string>
#include <string_view>
#include <vector>

namespace vyr::system {

// The shell's result codes: above 32 on success.
inline constexpr int kOpened = 42;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kNoAssociation = 31;

// Words as a shell splits them: blanks separate, double or single quotes group (and are
// dropped); nothing else is special, so Windows-style paths keep their backslashes.
std::vector<std::string> split_words(std::string_view text);

// A program file is started with the parameters in `folder` (when given, it must exist);
// a document, a folder or an address is opened by the desktop's handler.
int shell_open(const std::string& file, const std::string& parameters, const std::string& folder);
// Prints a document with the system's print command, when there is one.
int shell_print(const std::string& file);

} // namespace vyr::system
