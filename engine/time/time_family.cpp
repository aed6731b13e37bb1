#include "script/engine.h"

namespace vyr {

void install_time_family(Engine&) {}

}  // namespace vyr
