#pragma once
#include <string>
#include <vector>

namespace vyrc {

int cmd_compile(const std::vector<std::string>& args);
int cmd_run(const std::vector<std::string>& args);
int cmd_pack(const std::vector<std::string>& args);
int cmd_unpack(const std::vector<std::string>& args);
int cmd_header(const std::vector<std::string>& args);
int cmd_codec(const std::vector<std::string>& args, bool compress);
int cmd_build(const std::vector<std::string>& args);

}  // namespace vyrc
