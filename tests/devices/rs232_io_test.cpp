// The "rs232" family moving bytes on pseudo-terminals the tests make: bytes both ways with
// their time-outs, one holder at a time, a device that goes away while open, the checksum.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "pty_pair.h"

using devtest::DeviceEngine;
using devtest::PtyPair;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Returns the answer instead of asserting on it, since several tests expect a refusal. The empty
// arguments leave parity, stop bits and the two after them at their defaults.
vyr::ResultText open_port(DeviceEngine& d, const std::string& device,
                          const std::string& timeout_ms = "200") {
    return d.run({"rs232", "open"}, {device, "9600", "8", "", "", "", "", timeout_ms});
}

long ms_since(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// ---- bytes in ----

TEST(Rs232Get, EveryByteValueArrivesRaw) {
    PtyPair p;
    ASSERT_TRUE(p.ok());
    DeviceEngine d;
    ASSERT_EQ(open_port(d, p.path()), "1");
    // Bytes a cooked terminal would change or swallow: NUL, XON, XOFF, CR, LF, ^C, ^D,
    // DEL, and one with the top bit set.
    ASSERT_TRUE(p.write({0x00, 0x11, 0x13, 0x0D, 0x0A, 0x03, 0x04, 0x7F, 0xFF}));
    std::vector<std::string> got;
    for (int i = 0; i < 9; ++i)
        got.push_back(d.run({"rs232", "get"}).value_or("none"));
    EXPECT_EQ(got, (std::vector<std::string>{"0", "17", "19", "13", "10", "3", "4", "127", "255"}));
}

TEST(Rs232Get, NoByteAnswersMinus2AfterTheTimeOut) {
    PtyPair p;
    ASSERT_TRUE(p.ok());
    DeviceEngine d;
    ASSERT_EQ(open_port(d, p.path(), "300"), "1");
    const auto start = Clock::now();
    EXPECT_EQ(d.run({"rs232", "get"}), "-2");
    const long waited = ms_since(start);
    // Ten milliseconds of slack below the 300 asked for, as ms_since cuts to whole milliseconds
    // and timers are coarse.
    EXPECT_GE(waited, 290);
    // Bounded well below the default time-out plus any scheduling delay: 300 was used.
    EXPECT_LT(waited, 3000);
}

TEST(Rs232Get, ZeroTimeOutDoesNotWait) {
    PtyPair p;
    ASSERT_TRUE(p.ok());
    DeviceEngine d;
    ASSERT_EQ(open_port(d, p.path(), "0"), "1");
    const auto start = Clock::now();
    EXPECT_EQ(d.run({"rs232", "get"}), "-2");
    // The default time-out (500 ms) would take longer.
    EXPECT_LT(ms_since(start), 450);
    ASSERT_TRUE(p.write({42}));
    // With a zero time-out "-2" only means that nothing is there yet, so the test asks again, up
    // to 200 times 5 ms apart, about a second in all. Any other answer ends the loop and has to be
    // the byte.
    for (int i = 0; i < 200; ++i) { // the byte reaches the slave shortly after
        const auto r = d.run({"rs232", "get"});
        if (r != "-2") {
            EXPECT_EQ(r, "42");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the byte never arrived";
}

TEST(Rs232Get, ByteArrivingDuringTheWaitIsRead) {
    PtyPair p;
    ASSERT_TRUE(p.ok());
    DeviceEngine d;
    ASSERT_EQ(open_port(d, p.path(), "5000"), "1");
    std::thread device([&] {
        // Long enough for the engine to be waiting in most runs. If the byte should come first,
        // the answer is the same.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_TRUE(p.write({66}));
    });
    // EXPECT and not ASSERT: leaving the test here would destroy a thread not yet joined, which
    // ends the whole program.
    EXPECT_EQ(d.run({"rs232", "get"}), "66");
    device.join();
}

TEST(Rs232Get, InputFromBeforeTheOpenIsDropped) {
    PtyPair p;
    ASSERT_TRUE(p.ok());
    ASSERT_TRUE(p.write({0x41, 0x42, 0x43}));
    // Gives the bytes time to reach the slave's input queue. Any that came in after the open would
    // be read as new input and the test would fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    DeviceEngine d;
    ASSERT_EQ(open_port(d, p.path(), "100"), "1");
    EXPECT_EQ(d.run({"rs232", "get"}), "-2");
}

// ---- bytes out ----

struct SendRow {
    const char* name;
    std::string value;
    std::uint8_t byte;
};

class Rs232Send : public ::testing::TestWithParam<SendRow> {};

// The answer "1" tells of success and is not the byte sent; the byte is checked at the far end.
// Comparing with the whole drained output also catches an added byte, such as a CR put before a
// line feed.
TEST_P(Rs232Send, LowByteWritten) {
    PtyPair p;
    ASSERT_TRUE(p.ok());
    DeviceEngine d;
    ASSERT_EQ(open_port(d, p.path()), "1");
    EXPECT_EQ(d.run({"rs232", "send"}, {GetParam().value}), "1");
    EXPECT_EQ(p.drain(), Bytes{GetParam().byte});
}

// Only the low eight bits go out: 263 is 0x107 and leaves 0x07, while -1 has all bits set and
// leaves 0xFF. The argument is evaluated first, so "200+55" sends 255.
INSTANTIATE_TEST_SUITE_P(Rs232, Rs232Send,
                         ::testing::Values(SendRow{"letter", "65", 0x41},
                                           SendRow{"zero_by_default", "", 0x00},
                                           SendRow{"line_feed_unchanged", "10", 0x0A},
                                           SendRow{"above_255_cut", "263", 0x07},
                                           SendRow{"minus_one_is_ff", "-1", 0xFF},
                                           SendRow{"expression", "200+55", 0xFF}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Rs232Send, WithoutPortAnswersMinus1) {
    DeviceEngine d;
    EXPECT_EQ(d.run({"rs232", "send"}, {"1"}), "-1");
    EXPECT_EQ(d.run({"rs232", "get"}), "-1");
    // Closing with no port open is harmless and answers nothing, just as a close that does release
    // one.
    EXPECT_FALSE(d.run({"rs232", "close"}).has_value());
}

// ---- one holder at a time ----

TEST(Rs232Exclusive, SecondEngineIsRefusedUntilTheFirstCloses) {
    // Both engines live in this one process, so the lock must hold between two opens of the same
    // process too. Per-process record locks, for instance, would let the second engine in.
    PtyPair p;
    ASSERT_TRUE(p.ok());
    DeviceEngine first, second;
    ASSERT_EQ(open_port(first, p.path()), "1");
    EXPECT_EQ(open_port(second, p.path()), "-2");
    EXPECT_FALSE(first.run({"rs232", "close"}).has_value());
    EXPECT_EQ(open_port(second, p.path()), "1");
}

int exclusive_flag(int fd) {
    int on = -1;
    // -1 stands for a failed query, so it cannot pass for either state of the flag.
    return ::ioctl(fd, TIOCGEXCL, &on) == 0 ? on : -1;
}

// Other programs are kept out by the terminal's exclusive flag: a refused engine must
// not clear the holder's, and closing the port clears it.
TEST(Rs232Exclusive, RefusalLeavesTheHolderAndItsFlag) {
    PtyPair p;
    ASSERT_TRUE(p.ok());
    DeviceEngine first, second;
    ASSERT_EQ(open_port(first, p.path()), "1");
    // Asked through the test's own descriptor, which was opened before the flag was set; the flag
    // refuses later opens but leaves existing descriptors usable.
    EXPECT_EQ(exclusive_flag(p.slave()), 1);
    ASSERT_EQ(open_port(second, p.path()), "-2");
    EXPECT_EQ(exclusive_flag(p.slave()), 1);
    // The refused open must not have disturbed the holder's line either, so a byte still has to
    // get through.
    EXPECT_EQ(first.run({"rs232", "send"}, {"7"}), "1");
    EXPECT_EQ(p.drain(), Bytes{7});
    first.run({"rs232", "close"});
    EXPECT_EQ(exclusive_flag(p.slave()), 0);
}

TEST(Rs232Exclusive, OpeningAnotherPortFreesTheFirstAndLosesNothing) {
    PtyPair one, two;
    ASSERT_TRUE(one.ok() && two.ok());
    DeviceEngine d;
    ASSERT_EQ(open_port(d, one.path()), "1");
    for (const char* b : {"1", "2", "3"})
        ASSERT_EQ(d.run({"rs232", "send"}, {b}), "1");
    // The three bytes are still unread when the engine leaves the first port, so its close must
    // not discard output that is waiting.
    ASSERT_EQ(open_port(d, two.path()), "1");
    EXPECT_EQ(one.drain(), (Bytes{1, 2, 3}));
    DeviceEngine other;
    EXPECT_EQ(open_port(other, one.path()), "1");
    // The engine itself holds this port. It has to let go before it opens again, or its own lock
    // would refuse it with "-2".
    EXPECT_EQ(open_port(d, two.path()), "1") << "reopening the same port";
}

TEST(Rs232Exclusive, EngineEndClosesThePort) {
    PtyPair p;
    ASSERT_TRUE(p.ok());
    {
        // No close statement is run: the end of the scope destroys the engine, and that alone must
        // release the device.
        DeviceEngine gone;
        ASSERT_EQ(open_port(gone, p.path()), "1");
    }
    DeviceEngine d;
    EXPECT_EQ(open_port(d, p.path()), "1");
}

TEST(Rs232Exclusive, FailedOpenClosesTheOldPort) {
    PtyPair p;
    ASSERT_TRUE(p.ok());
    DeviceEngine d;
    ASSERT_EQ(open_port(d, p.path()), "1");
    // The old port is given up even though the new one is refused. The send below then has nowhere
    // to go, and another engine can take the device.
    EXPECT_EQ(open_port(d, "/dev/null"), "-2");
    EXPECT_EQ(d.run({"rs232", "send"}, {"1"}), "-1");
    DeviceEngine other;
    EXPECT_EQ(open_port(other, p.path()), "1");
}

// ---- the device goes away ----

TEST(Rs232Hangup, GoneDeviceAnswersMinus1AndAnotherOpens) {
    PtyPair p;
    ASSERT_TRUE(p.ok());
    DeviceEngine d;
    ASSERT_EQ(open_port(d, p.path(), "2000"), "1");
    // Closing the only master descriptor hangs up the slave, which the engine's open descriptor
    // sees at once.
    p.close_master();
    const auto start = Clock::now();
    EXPECT_EQ(d.run({"rs232", "get"}), "-1");
    // The limit lies below the 2000 ms time-out, so waiting that out fails the test even if the
    // answer is right.
    EXPECT_LT(ms_since(start), 1500) << "a gone device is not a time-out";
    EXPECT_EQ(d.run({"rs232", "send"}, {"1"}), "-1");
    // The robot family stays silent about a dead port just as it does about no port, while rs232
    // answers "-1".
    d.run({"robot", "aimotor", "pos", "set"}, {"1", "0", "10"});
    EXPECT_TRUE(d.e.last_error.empty());
    EXPECT_FALSE(d.run({"rs232", "close"}).has_value());

    // The same engine goes on to a new pair, which shows that the hangup left nothing behind that
    // blocks the next open.
    PtyPair fresh;
    ASSERT_TRUE(fresh.ok());
    ASSERT_EQ(open_port(d, fresh.path()), "1");
    EXPECT_EQ(d.run({"rs232", "send"}, {"5"}), "1");
    EXPECT_EQ(fresh.drain(), Bytes{5});
}

// ---- checksum ----

struct ChecksumRow {
    const char* name;
    std::string a, b, want;
};

class Rs232Checksum : public ::testing::TestWithParam<ChecksumRow> {};

TEST_P(Rs232Checksum, Value) {
    DeviceEngine d;
    EXPECT_EQ(d.run({"rs232", "checksum"}, {GetParam().a, GetParam().b}), GetParam().want);
}

// The value is (a ^ b) & 127. For 3 and 127 that is 124, and 1000 ^ 1 = 1001 = 0x3E9 keeps 0x69 =
// 105. The cut comes after the XOR and takes in negative numbers: -1 has all bits set and gives
// 127. Empty arguments count as 0. No port is needed.
INSTANTIATE_TEST_SUITE_P(Rs232, Rs232Checksum,
                         ::testing::Values(ChecksumRow{"ff_and_0", "255", "0", "127"},
                                           ChecksumRow{"header_and_position", "3", "127", "124"},
                                           ChecksumRow{"equal_cancel", "90", "90", "0"},
                                           ChecksumRow{"defaults", "", "", "0"},
                                           ChecksumRow{"negative", "-1", "0", "127"},
                                           ChecksumRow{"wide_values", "1000", "1", "105"}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
