#include "script/engine.h"

namespace vyr {

void install_num_family(Engine&) {}

}  // namespace vyr
