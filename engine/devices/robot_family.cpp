// The "robot" family: packets for the serial servo motors ("aimotor"), each written to
// the engine's serial port in one piece. No command answers; a packet with no port open,
// or one the device does not take, is lost without notice.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "devices/motor_packets.h"
#include "devices/serial_state.h"
#include "script/engine.h"
#include "script/expr.h"

namespace vyr {

namespace {

using R = ResultText;

platform::SerialPort* open_port(Engine& e) {
    devices::SerialState* s = e.subsystems.find<devices::SerialState>();
    return s && s->port.is_open() ? &s->port : nullptr;
}

void send(Engine& e, std::span<const std::uint8_t> packet) {
    if (platform::SerialPort* port = open_port(e)) port->write(packet);
}

std::int32_t arg(Engine& e, std::size_t k, std::int32_t def) {
    return eval_int(e.args[k], def);
}

R pos_set(Engine& e) {
    send(e, motor::position_set(arg(e, 0, 0), arg(e, 1, 0), arg(e, 2, 120)).view());
    return std::nullopt;
}

// Every counted element of the array named by A0; an array that does not exist has none
// (and is not made by looking).
R pos_setfromarray(Engine& e) {
    if (!open_port(e)) return std::nullopt;
    std::vector<std::int32_t> positions;
    if (const int pos = e.vars.find(e.args[0]); pos >= 0) {
        const Variable& v = e.vars.at(pos);
        const auto count = static_cast<std::size_t>(v.highest + 1);
        positions.reserve(count);
        for (std::size_t k = 0; k < count && k < v.elements.size(); ++k)
            positions.push_back(eval_int(v.elements[k], 120));
    }
    send(e, motor::positions_packet(arg(e, 1, 3), arg(e, 2, 0), positions));
    return std::nullopt;
}

R pos_request(Engine& e) {
    send(e, motor::position_request(arg(e, 0, 0)).view());
    return std::nullopt;
}

R resolution_request(Engine& e) {
    send(e, motor::resolution_request(arg(e, 0, 0)).view());
    return std::nullopt;
}

R act_down(Engine& e) {
    send(e, motor::act_down(arg(e, 0, 0)).view());
    return std::nullopt;
}

R set_gain(Engine& e) {
    send(e, motor::set_gain(arg(e, 0, 0), arg(e, 1, 25), arg(e, 2, 50)).view());
    return std::nullopt;
}

R set_bound(Engine& e) {
    send(e, motor::set_bound(arg(e, 0, 0), arg(e, 1, 120), arg(e, 2, 120)).view());
    return std::nullopt;
}

R set_resolution(Engine& e) {
    send(e, motor::set_resolution(arg(e, 0, 0), arg(e, 1, 0)).view());
    return std::nullopt;
}

R power_down(Engine& e) {
    send(e, motor::power_down().view());
    return std::nullopt;
}

struct Command {
    std::string_view member, variant; // name words 2 and 3
    FamilyHandler run;
};

constexpr Command kCommands[] = {
    {"pos", "set", pos_set},         {"pos", "setfromarray", pos_setfromarray},
    {"pos", "request", pos_request}, {"resolution", "request", resolution_request},
    {"actdown", "", act_down},       {"setgain", "", set_gain},
    {"setbound", "", set_bound},     {"setresolution", "", set_resolution},
    {"powerdown", "", power_down},
};

R robot_family(Engine& e) {
    const auto& h = e.header;
    if (h[1] == "aimotor" && h[4].empty())
        for (const Command& c : kCommands)
            if (c.member == h[2] && c.variant == h[3]) return c.run(e);
    return e.call_user_command();
}

} // namespace

void install_robot_family(Engine& e) {
    e.set_family(Family::Robot, robot_family);
}

} // namespace vyr
