// The termios frame the port asks for, bit by bit. A pseudo-terminal holds 8 data bits and
// no parity bit whatever it is asked, so data bits and the parity enable are checked here,
// on the settings before they reach a driver; serial_port_test reads back what a terminal
// keeps.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/serial_frame.h"
#include "platform/posix/serial_port.h"

using namespace vyr::platform;

namespace {

struct FrameRow {
    const char* name;
    int data_bits;
    Parity parity;
    StopBits stop;
    tcflag_t size;
    bool parenb, parodd, cmspar, cstopb, inpck;
};

class SerialFrame : public ::testing::TestWithParam<FrameRow> {};

// A terminal as it may be found: cooked, with echo, flow control and modem control on.
termios cooked() {
    termios t{};
    t.c_iflag = ICRNL | IXON | IXOFF | IXANY | IGNPAR | PARMRK | ISTRIP | INLCR | IGNCR | BRKINT;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS7 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL;
    t.c_lflag = ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 5;
    return t;
}

TEST_P(SerialFrame, Bits) {
    const FrameRow& r = GetParam();
    LineSettings line;
    line.data_bits = r.data_bits;
    line.parity = r.parity;
    line.stop_bits = r.stop;
    termios t = cooked();
    ASSERT_TRUE(set_frame(t, line));
    EXPECT_EQ(t.c_cflag & CSIZE, r.size);
    EXPECT_EQ((t.c_cflag & PARENB) != 0, r.parenb);
    EXPECT_EQ((t.c_cflag & PARODD) != 0, r.parodd);
    EXPECT_EQ((t.c_cflag & CMSPAR) != 0, r.cmspar);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, r.cstopb);
    EXPECT_EQ((t.c_iflag & INPCK) != 0, r.inpck);
    // The same for every frame: raw bytes, no flow control, no modem control.
    EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IGNPAR | PARMRK | BRKINT), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Frame, SerialFrame,
    ::testing::Values(FrameRow{"eight_none_one", 8, Parity::None, StopBits::One, CS8, false, false,
                               false, false, false},
                      FrameRow{"seven_even_one", 7, Parity::Even, StopBits::One, CS7, true, false,
                               false, false, true},
                      FrameRow{"seven_odd_two", 7, Parity::Odd, StopBits::Two, CS7, true, true,
                               false, true, true},
                      FrameRow{"eight_mark_one", 8, Parity::Mark, StopBits::One, CS8, true, true,
                               true, false, true},
                      FrameRow{"eight_space_one", 8, Parity::Space, StopBits::One, CS8, true, false,
                               true, false, true},
                      FrameRow{"six_none_one_and_a_half_as_two", 6, Parity::None,
                               StopBits::OneAndHalf, CS6, false, false, false, true, false},
                      FrameRow{"five_even_two", 5, Parity::Even, StopBits::Two, CS5, true, false,
                               false, true, true}),
    [](const auto& p) { return std::string(p.param.name); });

struct BadFrameRow {
    const char* name;
    int data_bits;
};

class SerialFrameRefused : public ::testing::TestWithParam<BadFrameRow> {};

TEST_P(SerialFrameRefused, DataBits) {
    LineSettings line;
    line.data_bits = GetParam().data_bits;
    termios t = cooked();
    EXPECT_FALSE(set_frame(t, line));
}

INSTANTIATE_TEST_SUITE_P(Frame, SerialFrameRefused,
                         ::testing::Values(BadFrameRow{"four", 4}, BadFrameRow{"nine", 9},
                                           BadFrameRow{"zero", 0}, BadFrameRow{"negative", -8}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
