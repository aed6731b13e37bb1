// The "rs232" family: the engine's one serial port, single bytes in and out, and the
// checksum of the motor protocol. Results carry the failures; nothing is reported.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "devices/serial_state.h"
#include "files/paths.h"
#include "script/engine.h"
#include "script/expr.h"
#include "script/limits.h"

namespace vyr {

namespace {

using devices::SerialState;
using platform::IoResult;
using platform::OpenResult;
using platform::Parity;
using platform::StopBits;
using R = ResultText;

// Setting words compare in any case: quoted they keep their capitals, unquoted the
// compiler lower-cases them.
bool same_word(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        return up(x) == up(y);
    });
}

Parity parity_of(std::string_view word) {
    if (same_word(word, "EVENPARITY")) return Parity::Even;
    if (same_word(word, "MARKPARITY")) return Parity::Mark;
    if (same_word(word, "ODDPARITY")) return Parity::Odd;
    if (same_word(word, "SPACEPARITY")) return Parity::Space;
    return Parity::None;
}

StopBits stop_bits_of(std::string_view word) {
    if (same_word(word, "ONE5STOPBITS")) return StopBits::OneAndHalf;
    if (same_word(word, "TWOSTOPBITS")) return StopBits::Two;
    return StopBits::One;
}

platform::SerialPort* open_port(Engine& e) {
    SerialState* s = e.subsystems.find<SerialState>();
    return s && s->port.is_open() ? &s->port : nullptr;
}

// A5 (abort on error) and A6 (binary mode) have nothing to set here: reads and writes
// never stop on a line error, and the line is always raw.
R rs232_open(Engine& e) {
    platform::SerialPort& port = e.subsystems.get<SerialState>().port;
    // The port in use is given up first, whether or not the new one opens.
    port.close();
    platform::LineSettings line;
    line.baud = eval_int(e.args[1], 9600);
    line.data_bits = eval_int(e.args[2], 8);
    line.parity = parity_of(e.args[3]);
    line.stop_bits = stop_bits_of(e.args[4]);
    line.timeout_ms = std::min(eval_int(e.args[7], 500), limits::kSerialTimeoutMs);
    const auto device = platform::serial_device_path(map_script_path(e.args[0]));
    if (!device) return "-1";
    switch (port.open(*device, line)) {
    case OpenResult::Opened:
        return "1";
    case OpenResult::Missing:
        return "-1";
    case OpenResult::Refused:
        return "-2";
    case OpenResult::SettingsUnread:
    case OpenResult::TimeoutRefused:
        return "-3";
    }
    return "-2";
}

R rs232_send(Engine& e) {
    platform::SerialPort* port = open_port(e);
    const auto byte = static_cast<std::uint8_t>(eval_int(e.args[0], 0) & 0xFF);
    return port && port->write({&byte, 1}) == IoResult::Done ? "1" : "-1";
}

R rs232_get(Engine& e) {
    platform::SerialPort* port = open_port(e);
    std::uint8_t byte = 0;
    switch (port ? port->read_byte(byte) : IoResult::Failed) {
    case IoResult::Done:
        return int_to_text(byte);
    case IoResult::TimedOut:
        return "-2";
    case IoResult::Failed:
        return "-1";
    }
    return "-1";
}

R rs232_close(Engine& e) {
    if (SerialState* s = e.subsystems.find<SerialState>()) s->port.close();
    return std::nullopt;
}

R rs232_checksum(Engine& e) {
    return int_to_text((eval_int(e.args[0], 0) ^ eval_int(e.args[1], 0)) & 0x7F);
}

struct Command {
    std::string_view word;
    FamilyHandler run;
};

constexpr Command kCommands[] = {
    {"open", rs232_open},   {"send", rs232_send},         {"get", rs232_get},
    {"close", rs232_close}, {"checksum", rs232_checksum},
};

R rs232_family(Engine& e) {
    // A known command with a word too many is not that command.
    if (e.header[2].empty())
        for (const Command& c : kCommands)
            if (c.word == e.header[1]) return c.run(e);
    return e.call_user_command();
}

} // namespace

void install_rs232_family(Engine& e) {
    e.set_family(Family::Rs232, rs232_family);
}

} // namespace vyr
