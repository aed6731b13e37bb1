// The motor packets as plain functions: every kind, byte by byte, with the checksum rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devices/motor_packets.h"

using namespace vyr;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Copies the packet's view into a vector that can be compared with the expected bytes. The view is
// used only within this call, so a temporary packet will do.
Bytes bytes_of(const motor::Packet& p) {
    return Bytes(p.view().begin(), p.view().end());
}

struct PacketRow {
    const char* name;
    // A function rather than a finished packet, so the packet is built inside the running test and
    // rows with different parameters share one type.
    std::function<motor::Packet()> build;
    // The whole packet, from the leading 0xFF to the checksum.
    Bytes want;
};

class MotorPacket : public ::testing::TestWithParam<PacketRow> {};

TEST_P(MotorPacket, Bytes) {
    EXPECT_EQ(bytes_of(GetParam().build()), GetParam().want);
}

// After 0xFF comes the header, command * 32 | id, then the data and the checksum, the XOR of
// everything after the 0xFF cut to seven bits. For the negative position, 32 | 2 = 0x22 and 0x22 ^
// 0xFF = 0xDD, kept as 0x5D. Values too large lose their upper bits without an error: command 9
// gives 288, sent as 0x20, and bound 300 is sent as 0x2C. Resolution request, gain, bound and
// resolution share the header 7 * 32 | id and differ in the byte after it.
INSTANTIATE_TEST_SUITE_P(
    Motor, MotorPacket,
    ::testing::Values(
        // 0x03 ^ 0x7F = 0x7C
        PacketRow{"position_set_id3",
                  [] { return motor::position_set(3, 0, 127); },
                  {0xFF, 0x03, 0x7F, 0x7C}},
        // header (4 * 32) | 1 = 0x81; 0x81 ^ 0x0A = 0x8B, seven bits 0x0B
        PacketRow{"position_set_command4",
                  [] { return motor::position_set(1, 4, 10); },
                  {0xFF, 0x81, 0x0A, 0x0B}},
        PacketRow{"position_set_position_cut_to_8_bits",
                  [] { return motor::position_set(0, 0, 256 + 5); },
                  {0xFF, 0x00, 0x05, 0x05}},
        PacketRow{"position_set_negative_position",
                  [] { return motor::position_set(2, 1, -1); },
                  {0xFF, 0x22, 0xFF, 0x5D}},
        // id 40 is not masked to five bits: (0 * 32) | 40 = 0x28
        PacketRow{"position_set_id_beyond_31",
                  [] { return motor::position_set(40, 0, 0); },
                  {0xFF, 0x28, 0x00, 0x28}},
        PacketRow{"position_set_command_cut_to_8_bits",
                  [] { return motor::position_set(0, 9, 0); },
                  {0xFF, 0x20, 0x00, 0x20}},
        PacketRow{"position_request",
                  [] { return motor::position_request(5); },
                  {0xFF, 0xA5, 0x00, 0x25}},
        PacketRow{"position_request_all",
                  [] { return motor::position_request(31); },
                  {0xFF, 0xBF, 0x00, 0x3F}},
        // 0xE3 ^ 0x0E = 0xED -> 0x6D
        PacketRow{"resolution_request",
                  [] { return motor::resolution_request(3); },
                  {0xFF, 0xE3, 0x0E, 0x00, 0x00, 0x6D}},
        PacketRow{"act_down", [] { return motor::act_down(7); }, {0xFF, 0xC7, 0x10, 0x57}},
        // 0xE1 ^ 0x09 ^ 25 ^ 50 = 0xC3 -> 0x43
        PacketRow{"set_gain",
                  [] { return motor::set_gain(1, 25, 50); },
                  {0xFF, 0xE1, 0x09, 0x19, 0x32, 0x43}},
        // 0xE2 ^ 0x11 ^ 120 ^ 120 = 0xF3 -> 0x73
        PacketRow{"set_bound",
                  [] { return motor::set_bound(2, 120, 120); },
                  {0xFF, 0xE2, 0x11, 0x78, 0x78, 0x73}},
        PacketRow{"set_bound_values_cut",
                  [] { return motor::set_bound(0, 300, -2); },
                  {0xFF, 0xE0, 0x11, 0x2C, 0xFE, 0x23}},
        // the resolution twice: it cancels out of the checksum
        PacketRow{"set_resolution",
                  [] { return motor::set_resolution(4, 3); },
                  {0xFF, 0xE4, 0x0D, 0x03, 0x03, 0x69}},
        PacketRow{"power_down", [] { return motor::power_down(); }, {0xFF, 0xDF, 0x20, 0x7F}}),
    [](const auto& p) { return std::string(p.param.name); });

struct ArrayRow {
    const char* name;
    // The length byte is last + 1 cut to eight bits, so 9 gives 0x0A and 255 gives 0x00. For
    // 2147483647 the addition must not be done in signed 32 bits, where it would overflow.
    std::int32_t command, last;
    // Its size decides how many position bytes are sent, whatever last says.
    std::vector<std::int32_t> positions;
    Bytes want;
};

class MotorArrayPacket : public ::testing::TestWithParam<ArrayRow> {};

TEST_P(MotorArrayPacket, Bytes) {
    const ArrayRow& r = GetParam();
    EXPECT_EQ(motor::positions_packet(r.command, r.last, r.positions), r.want);
}

// The header is command * 32 | 31, so command 3 gives 0x7F and command 1 gives 0x3F. Unlike in the
// fixed packets, header and length stay out of the checksum: 0xF0 ^ 0x01 = 0xF1, kept as 0x71.
// With no positions there is nothing to combine and it is 0.
INSTANTIATE_TEST_SUITE_P(
    Motor, MotorArrayPacket,
    ::testing::Values(
        // the checksum covers the positions only: 10 ^ 20 ^ 30 = 0
        ArrayRow{"three_positions", 3, 2, {10, 20, 30}, {0xFF, 0x7F, 0x03, 0x0A, 0x14, 0x1E, 0x00}},
        ArrayRow{
            "checksum_keeps_seven_bits", 3, 1, {0xF0, 0x01}, {0xFF, 0x7F, 0x02, 0xF0, 0x01, 0x71}},
        // the length byte is what the script says, not the count
        ArrayRow{"length_byte_as_given", 3, 9, {1, 2}, {0xFF, 0x7F, 0x0A, 0x01, 0x02, 0x03}},
        ArrayRow{"length_byte_wraps", 3, 255, {7}, {0xFF, 0x7F, 0x00, 0x07, 0x07}},
        ArrayRow{"largest_last_wraps", 3, 2147483647, {7}, {0xFF, 0x7F, 0x00, 0x07, 0x07}},
        ArrayRow{
            "positions_cut_to_8_bits", 3, 1, {256 + 1, -1}, {0xFF, 0x7F, 0x02, 0x01, 0xFF, 0x7E}},
        ArrayRow{"other_command", 1, 0, {9}, {0xFF, 0x3F, 0x01, 0x09, 0x09}},
        ArrayRow{"no_positions", 3, 0, {}, {0xFF, 0x7F, 0x01, 0x00}}),
    [](const auto& p) { return std::string(p.param.name); });

struct ChecksumRow {
    const char* name;
    // Just the bytes to be combined. The function counts a 0xFF like any other byte, so a packet's
    // leading 0xFF has to be left out by the caller.
    Bytes in;
    std::uint8_t want;
};

class MotorChecksum : public ::testing::TestWithParam<ChecksumRow> {};

TEST_P(MotorChecksum, Value) {
    EXPECT_EQ(motor::checksum(GetParam().in), GetParam().want);
}

// 0x81 ^ 0x0A ^ 0x00 = 0x8B, and without the top bit 0x0B. The result stays at or below 0x7F, so a
// checksum can never be 0xFF. Two equal bytes cancel, so a change made to both alike does not
// show.
INSTANTIATE_TEST_SUITE_P(Motor, MotorChecksum,
                         ::testing::Values(ChecksumRow{"empty", {}, 0x00},
                                           ChecksumRow{"top_bit_dropped", {0xFF}, 0x7F},
                                           ChecksumRow{"pair_cancels", {0x55, 0x55}, 0x00},
                                           ChecksumRow{"three", {0x81, 0x0A, 0x00}, 0x0B}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
