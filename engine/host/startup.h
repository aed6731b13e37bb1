#pragma once
#include <string>
#include <vector>

class QApplication;

namespace vyr::gui {

// The engine's whole run for one command line: start-up, the message loop, the clean-up.
// The process exit code is 0 on every path.
int run_engine(QApplication& app, const std::vector<std::string>& argv);

}  // namespace vyr::gui
