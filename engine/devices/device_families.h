#pragma once
// The families that drive hardware: the serial port ("rs232") and the motors on it
// ("robot"). They need no window system, so headless runs have them too.

namespace vyr {

class Engine;

void install_device_families(Engine& e);

} // namespace vyr
