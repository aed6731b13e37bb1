/*
 * Hands the engine to the serial and motor installers in turn.
 */
#include "devices/device_families.h"

namespace vyr {

void install_rs232_family(Engine& e);
void install_robot_family(Engine& e);

void install_device_families(Engine& e) {
    install_rs232_family(e);
    install_robot_family(e);
}

} // namespace vyr
