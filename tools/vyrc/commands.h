#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vyrc {

int cmd_compile(const std::vector<std::string>& args);
int cmd_check(const std::vector<std::string>& args);
int cmd_run(const std::vector<std::string>& args);
int cmd_pack(const std::vector<std::string>& args);
int cmd_unpack(const std::vector<std::string>& args);
int cmd_header(const std::vector<std::string>& args);
int cmd_codec(const std::vector<std::string>& args, bool compress);
int cmd_build(const std::vector<std::string>& args);

// The usage line of a command (or the overview) on standard error.
void print_usage(std::string_view command);

}  // namespace vyrc
