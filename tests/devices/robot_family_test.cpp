// The "robot" family through the dispatcher to a pseudo-terminal: every packet byte for
// byte at the far end, the array packet read from the script's array, packets with no
// port, and words that are not a command.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "pty_pair.h"
#include "script/compiler.h"

using devtest::DeviceEngine;
using devtest::PtyPair;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A failed ASSERT leaves only this helper, not the calling test, which goes on without a port.
void open_port(DeviceEngine& d, const PtyPair& p, const char* timeout_ms = "2000") {
    ASSERT_EQ(d.run({"rs232", "open"}, {p.path(), "115200", "8", "", "", "", "", timeout_ms}), "1");
}

// Joins the compiled form of each line, one per row; a line that compiles to nothing adds no row.
// A line that fails is reported with its text and the rest still compile.
std::string compile(std::initializer_list<const char*> lines) {
    std::string code, out;
    for (const char* l : lines) {
        EXPECT_EQ(vyr::compile_source_line(l, out), vyr::kCompiled) << l;
        if (!out.empty()) code += out + "\n";
    }
    return code;
}

// ---- every packet kind ----

struct PacketRow {
    const char* name;
    std::vector<const char*> words; // after "robot", "aimotor"
    std::vector<std::string> args;
    Bytes want;
};

class RobotPacket : public ::testing::TestWithParam<PacketRow> {};

// Fills the engine's slots by hand because run() takes initializer lists, whose length is fixed
// where they are written, while a row's words and arguments are vectors.
TEST_P(RobotPacket, BytesAtTheDevice) {
    const PacketRow& r = GetParam();
    PtyPair p;
    ASSERT_TRUE(p.ok());
    DeviceEngine d;
    open_port(d, p);
    for (auto& h : d.e.header)
        h.clear();
    for (auto& a : d.e.args)
        a.clear();
    d.e.header[0] = "robot";
    d.e.header[1] = "aimotor";
    for (std::size_t k = 0; k < r.words.size(); ++k)
        d.e.header[2 + k] = r.words[k];
    for (std::size_t k = 0; k < r.args.size(); ++k)
        d.e.args[k] = r.args[k];
    // A packet command answers nothing, not even an empty text.
    EXPECT_FALSE(d.e.dispatch_statement().has_value());
    // Draining until the line is quiet, rather than reading want.size() bytes, also catches bytes
    // sent after the packet.
    EXPECT_EQ(p.drain(), r.want);
    EXPECT_TRUE(d.e.last_error.empty()) << d.e.last_error;
}

// The last byte is the XOR of all bytes after 0xFF, cut to seven bits. For pos set 1, 4, 10 the
// second byte is 4 * 32 + 1 = 0x81, and 0x81 ^ 0x0A = 0x8B, cut to 0x0B. Values keep their low
// byte: setbound's 300 is 0x12C and goes out as 0x2C, -2 as 0xFE. Empty arguments take defaults:
// position 120 (0x78), gains 25 and 50 (0x19, 0x32), bounds 120. setresolution sends its second
// argument twice, so the 99 in its row must not show up.
INSTANTIATE_TEST_SUITE_P(
    Robot, RobotPacket,
    ::testing::Values(
        PacketRow{"pos_set_3_0_127", {"pos", "set"}, {"3", "0", "127"}, {0xFF, 0x03, 0x7F, 0x7C}},
        PacketRow{"pos_set_1_4_10", {"pos", "set"}, {"1", "4", "10"}, {0xFF, 0x81, 0x0A, 0x0B}},
        PacketRow{"pos_set_defaults", {"pos", "set"}, {}, {0xFF, 0x00, 0x78, 0x78}},
        PacketRow{"pos_set_expressions",
                  {"pos", "set"},
                  {"1+2", "0", "100+27"},
                  {0xFF, 0x03, 0x7F, 0x7C}},
        PacketRow{"pos_request", {"pos", "request"}, {"5"}, {0xFF, 0xA5, 0x00, 0x25}},
        PacketRow{"pos_request_default_id", {"pos", "request"}, {}, {0xFF, 0xA0, 0x00, 0x20}},
        PacketRow{"resolution_request",
                  {"resolution", "request"},
                  {"3"},
                  {0xFF, 0xE3, 0x0E, 0x00, 0x00, 0x6D}},
        PacketRow{"actdown", {"actdown"}, {"7"}, {0xFF, 0xC7, 0x10, 0x57}},
        PacketRow{"setgain_defaults", {"setgain"}, {"1"}, {0xFF, 0xE1, 0x09, 0x19, 0x32, 0x43}},
        PacketRow{
            "setgain_given", {"setgain"}, {"2", "1", "2"}, {0xFF, 0xE2, 0x09, 0x01, 0x02, 0x68}},
        PacketRow{"setbound_defaults", {"setbound"}, {"2"}, {0xFF, 0xE2, 0x11, 0x78, 0x78, 0x73}},
        PacketRow{"setbound_given",
                  {"setbound"},
                  {"0", "300", "-2"},
                  {0xFF, 0xE0, 0x11, 0x2C, 0xFE, 0x23}},
        PacketRow{"setresolution_ignores_a2",
                  {"setresolution"},
                  {"4", "3", "99"},
                  {0xFF, 0xE4, 0x0D, 0x03, 0x03, 0x69}},
        PacketRow{"setresolution_default",
                  {"setresolution"},
                  {"4"},
                  {0xFF, 0xE4, 0x0D, 0x00, 0x00, 0x69}},
        PacketRow{"powerdown", {"powerdown"}, {}, {0xFF, 0xDF, 0x20, 0x7F}},
        PacketRow{
            "powerdown_ignores_arguments", {"powerdown"}, {"5", "6"}, {0xFF, 0xDF, 0x20, 0x7F}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- the array packet ----

struct ArrayRow {
    const char* name;
    std::vector<std::string> elements; // empty: no such variable
    std::string command, last;
    Bytes want;
};

class RobotArrayPacket : public ::testing::TestWithParam<ArrayRow> {};

// The script passes the array's name as text, and the packet is built from the variable of that
// name. The command's answer is not checked here, only the bytes.
TEST_P(RobotArrayPacket, BytesAtTheDevice) {
    const ArrayRow& r = GetParam();
    PtyPair p;
    ASSERT_TRUE(p.ok());
    DeviceEngine d;
    open_port(d, p);
    // With no elements the variable is not created at all, so that the check at the end can tell
    // whether the lookup made it.
    if (!r.elements.empty()) {
        const int pos = d.e.vars.find_or_create("arr");
        for (std::size_t k = 0; k < r.elements.size(); ++k)
            d.e.vars.set_element(pos, static_cast<std::int64_t>(k), r.elements[k]);
    }
    d.run({"robot", "aimotor", "pos", "setfromarray"}, {"arr", r.command, r.last});
    EXPECT_EQ(p.drain(), r.want);
    if (r.elements.empty()) {
        EXPECT_EQ(d.e.vars.find("arr"), -1) << "looking made the array";
    }
}

// The second byte is command * 32 + 31, so command 3 gives 0x7F and command 1 gives 0x3F. The
// third is `last` + 1, yet it does not limit what is sent: "defaults" announces 1 and still
// carries all three elements. The checksum covers the elements alone: 0x0A ^ 0x14 ^ 0x1E = 0. In
// the wide row 257 becomes 0x01 and -1 becomes 0xFF, and 0x06 ^ 0x01 ^ 0xFF = 0xF8 is cut to 0x78.
INSTANTIATE_TEST_SUITE_P(
    Robot, RobotArrayPacket,
    ::testing::Values(
        ArrayRow{"three_elements",
                 {"10", "20", "30"},
                 "3",
                 "2",
                 {0xFF, 0x7F, 0x03, 0x0A, 0x14, 0x1E, 0x00}},
        ArrayRow{
            "defaults", {"10", "20", "30"}, "", "", {0xFF, 0x7F, 0x01, 0x0A, 0x14, 0x1E, 0x00}},
        ArrayRow{"texts_read_as_120",
                 {"abc", "", "5"},
                 "3",
                 "2",
                 {0xFF, 0x7F, 0x03, 0x78, 0x78, 0x05, 0x05}},
        ArrayRow{"expressions_and_wide_values",
                 {"2*3", "256+1", "-1"},
                 "3",
                 "2",
                 {0xFF, 0x7F, 0x03, 0x06, 0x01, 0xFF, 0x78}},
        ArrayRow{"other_command", {"9"}, "1", "0", {0xFF, 0x3F, 0x01, 0x09, 0x09}},
        ArrayRow{"no_such_array", {}, "3", "0", {0xFF, 0x7F, 0x01, 0x00}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(RobotArray, EmptiedArrayHasNoPositions) {
    PtyPair p;
    ASSERT_TRUE(p.ok());
    DeviceEngine d;
    open_port(d, p);
    const int pos = d.e.vars.find_or_create("arr");
    d.e.vars.set_whole(pos, ""); // highest index -1: element 0 is held but not counted
    d.e.vars.at(pos).elements[0] = "77";
    d.run({"robot", "aimotor", "pos", "setfromarray"}, {"arr", "3", "0"});
    // The 77 held at element 0 stays out of the packet. The third byte is still 1, since it comes
    // from the `last` argument and not from the array, and the checksum of no elements is 0.
    EXPECT_EQ(p.drain(), (Bytes{0xFF, 0x7F, 0x01, 0x00}));
}

// A long array must go out whole although the terminal takes it in pieces, so the engine has to
// carry on after partial writes.
TEST(RobotArray, MillionElementsAreWrittenInFull) {
    constexpr std::size_t kCount = 1'000'000;
    PtyPair p;
    ASSERT_TRUE(p.ok());
    DeviceEngine d;
    open_port(d, p);
    std::string joined;
    for (std::size_t k = 0; k < kCount; ++k) {
        if (k) joined += "^^";
        // The pattern repeats every 251 elements, which does not divide the usual block sizes:
        // losing a 4096-byte block shifts what follows by 4096 % 251 = 80 and shows as wrong
        // values.
        joined += std::to_string(k % 251);
    }
    d.e.vars.set_whole(d.e.vars.find_or_create("arr"), joined);
    // The device reads while the engine writes: far more than a terminal's queue holds.
    Bytes got;
    // The four extra bytes are the three before the elements and the checksum after them. `got`
    // belongs to this thread until the join, so it is not looked at before that.
    std::thread device([&] { got = p.read(kCount + 4, 60000); });
    d.run({"robot", "aimotor", "pos", "setfromarray"}, {"arr", "3", "999999"});
    device.join();
    // Fatal, because the checks below index up to the last byte.
    ASSERT_EQ(got.size(), kCount + 4);
    EXPECT_EQ(got[0], 0xFF);
    EXPECT_EQ(got[1], 0x7F);
    // The count byte wraps: 1,000,000 is 0xF4240, so 0x40 is sent.
    EXPECT_EQ(got[2], static_cast<std::uint8_t>(1'000'000 & 0xFF));
    std::uint8_t sum = 0;
    std::size_t wrong = 0;
    for (std::size_t k = 0; k < kCount; ++k) {
        // Mismatches are counted and checked once, so a shifted stream gives one failure and not a
        // million.
        if (got[3 + k] != k % 251) ++wrong;
        sum ^= static_cast<std::uint8_t>(k % 251);
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(got.back(), sum & 0x7F);
}

// ---- no port ----

TEST(RobotNoPort, PacketsAreLostWithoutNotice) {
    DeviceEngine d;
    d.e.vars.set_whole(d.e.vars.find_or_create("arr"), "1^^2");
    d.run({"robot", "aimotor", "pos", "set"}, {"1", "0", "10"});
    d.run({"robot", "aimotor", "pos", "setfromarray"}, {"arr"});
    // One fixed packet, one array packet and one without arguments, because none of them may
    // report the lack of a port.
    d.run({"robot", "aimotor", "powerdown"});
    EXPECT_TRUE(d.e.last_error.empty()) << d.e.last_error;

    // Nor after the port is closed.
    PtyPair p;
    ASSERT_TRUE(p.ok());
    open_port(d, p);
    d.run({"rs232", "close"});
    d.run({"robot", "aimotor", "powerdown"});
    // The pair itself is still up here, so a packet that got past the closed port would be seen.
    EXPECT_TRUE(p.drain().empty());
    EXPECT_TRUE(d.e.last_error.empty()) << d.e.last_error;
}

// ---- words that are not a command go to the script's own function ----

TEST(RobotUserCommands, OtherWordsRunTheScriptsFunction) {
    PtyPair p;
    ASSERT_TRUE(p.ok());
    DeviceEngine d;
    open_port(d, p);
    // The calls use dots and the function names use colons for the same words. Each call differs
    // from a real command in one way: an unknown word (dance, move, flush), another device word
    // (servo), or an extra word after a complete command (actdown.now, get.now). The last kind
    // fails if the dispatcher matches only the leading words.
    d.e.load_code(compile({
        "event.go",
        "&a = robot.aimotor.dance(1)",
        "&b = robot.servo.pos.set(1, 0, 10)",
        "&c = robot.aimotor.actdown.now(2)",
        "&d = robot.aimotor.pos.move(3)",
        "&e = rs232.flush()",
        "&f = rs232.get.now()",
        "event.end",
        "function.robot:aimotor:dance(&v)",
        "return(danced-&v)",
        "function.end",
        "function.robot:servo:pos:set(&v)",
        "return(servo-&v)",
        "function.end",
        "function.robot:aimotor:actdown:now(&v)",
        "return(now-&v)",
        "function.end",
        "function.robot:aimotor:pos:move(&v)",
        "return(move-&v)",
        "function.end",
        "function.rs232:flush()",
        "return(flushed)",
        "function.end",
        "function.rs232:get:now()",
        "return(got)",
        "function.end",
    }));
    d.e.fire_event("go", false, 0, false);
    EXPECT_EQ(d.e.get_variable("a"), "danced-1");
    // The call passes three arguments and the function declares one, which receives the first.
    EXPECT_EQ(d.e.get_variable("b"), "servo-1");
    EXPECT_EQ(d.e.get_variable("c"), "now-2");
    EXPECT_EQ(d.e.get_variable("d"), "move-3");
    EXPECT_EQ(d.e.get_variable("e"), "flushed");
    EXPECT_EQ(d.e.get_variable("f"), "got");
    EXPECT_TRUE(p.drain().empty()) << "a statement that is no command wrote a packet";
}

} // namespace
