#include "script/engine.h"

namespace vyr {

void install_disk_family(Engine&) {}

}  // namespace vyr
