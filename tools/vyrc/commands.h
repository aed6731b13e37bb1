#pragma once
#include <string>
#include <vector>

namespace vyrc {

int cmd_compile(const std::vector<std::string>& args);
int cmd_run(const std::vector<std::string>& args);

}  // namespace vyrc
