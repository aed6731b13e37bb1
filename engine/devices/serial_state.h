#pragma once
// The engine's one serial port, shared by the "rs232" and "robot" families. It lives in
// the engine's subsystems and is closed with the engine.
#include "platform/posix/serial_port.h"

namespace vyr::devices {

struct SerialState {
    platform::SerialPort port;
};

} // namespace vyr::devices
