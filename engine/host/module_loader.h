#pragma once
// Heavy parts (the media engine, the web engine, the editor component, the network
// library) are shared libraries of their own, loaded the first time a script uses their
// family, so an engine that never uses them neither starts slower nor grows. A module
// speaks to the engine only through an abstract interface of its folder: it links none of
// the engine's own code, so it cannot end up with a second copy of the engine's state.
#include <string>
#include <vector>

namespace vyr::gui {

// The function `symbol` of module `name` (the file liborrel-<name>.so), loading the module
// on first use and keeping it for the life of the process. nullptr when it cannot be
// loaded; `why` then says what went wrong, and later calls answer the same at once.
void* module_symbol(const std::string& name, const char* symbol, std::string* why = nullptr);

// Where modules are looked for, in order: lib/orrel beside the installed engine, then the
// module folder of the build; or, when VYR_MODULE_DIR is set, only its folders (separated
// by colons), so a test or a packager decides alone.
std::vector<std::string> module_dirs();

}  // namespace vyr::gui
