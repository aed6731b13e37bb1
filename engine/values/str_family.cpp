#include "script/engine.h"

namespace vyr {

void install_str_family(Engine&) {}

}  // namespace vyr
