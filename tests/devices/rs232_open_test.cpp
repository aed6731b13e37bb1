// The "rs232" family opening ports: the names it maps, what it refuses (and that nothing
// is left open or even opened), and the line a terminal is left with, read back from it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/posix/serial_port.h"
#include "pty_pair.h"

using devtest::DeviceEngine;
using devtest::PtyPair;

namespace {

// The answers the tests tell apart: "1" for an open port, "-1" for a name that leads to no device,
// "-2" for something that exists but is refused, or a line setting that is, and "-3" for a bad
// time-out.
vyr::ResultText open_port(DeviceEngine& d, const std::string& device,
                          const std::string& timeout_ms = "200") {
    return d.run({"rs232", "open"}, {device, "9600", "8", "", "", "", "", timeout_ms});
}

// A folder of the test's own, removed at its end.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vyr-serial-XXXXXX");
        // mkdtemp writes the final name over the X's in place, hence the writable string. On
        // failure path_ stays empty, which the destructor relies on.
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code form does not throw on a file system error, which a destructor must not
        // let out.
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// ---- port names ----

struct NameRow {
    const char* name;
    std::string script_name;
    // No value means that the name maps to no device, so there is nothing to try to open.
    std::optional<std::string> device;
};

class SerialDeviceName : public ::testing::TestWithParam<NameRow> {};

TEST_P(SerialDeviceName, Path) {
    EXPECT_EQ(vyr::platform::serial_device_path(GetParam().script_name), GetParam().device);
}

// COM numbers start at 1 and ttyS numbers at 0, so COM12 is ttyS11 and COM0 has no counterpart. A
// path must be absolute and passes unchanged, whether the device exists or not. The last row gives
// its length, 12, because a plain literal would end at the null: the system call would likewise
// stop there and open /dev/pts/1, a different device from the one named.
INSTANTIATE_TEST_SUITE_P(Rs232, SerialDeviceName,
                         ::testing::Values(NameRow{"com1", "COM1", "/dev/ttyS0"},
                                           NameRow{"com_lower_case", "com3", "/dev/ttyS2"},
                                           NameRow{"com_two_digits", "COM12", "/dev/ttyS11"},
                                           NameRow{"com_zero", "COM0", std::nullopt},
                                           NameRow{"com_leading_zero", "COM01", std::nullopt},
                                           NameRow{"com_without_number", "COM", std::nullopt},
                                           NameRow{"com_with_letters", "COM1A", std::nullopt},
                                           NameRow{"absolute_path", "/dev/ttyUSB0", "/dev/ttyUSB0"},
                                           NameRow{"relative_path", "ttyUSB0", std::nullopt},
                                           NameRow{"empty", "", std::nullopt},
                                           NameRow{"embedded_null",
                                                   std::string("/dev/pts/1\0x", 12), std::nullopt}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- what is refused; nothing is left open afterwards ----
// (The machine's console is not among the rows: were its refusal ever lost, the test
// would set the console's line.)

struct RefusedRow {
    const char* name;
    std::string device; // "@" stands for the test's own folder
    std::string want;
};

class Rs232Refused : public ::testing::TestWithParam<RefusedRow> {};

TEST_P(Rs232Refused, Answer) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::ofstream(dir.path() + "/file") << "keep me";
    // A FIFO is worth a row because a plain open for reading blocks until a writer comes, so a
    // careless check could hang.
    ASSERT_EQ(::mkfifo((dir.path() + "/fifo").c_str(), 0600), 0);
    std::string device = GetParam().device;
    // "@/file" becomes the folder followed by "/file", and "@" alone is the folder itself.
    if (device.starts_with("@")) device = dir.path() + device.substr(1);

    DeviceEngine d;
    EXPECT_EQ(open_port(d, device), GetParam().want);
    // The send is the probe for a port left open: it would answer "1" if there were one.
    EXPECT_EQ(d.run({"rs232", "send"}, {"65"}), "-1") << "a port is open after a refusal";
}

// The rows with "-2" exist and are not serial lines the engine accepts, among them two that do
// have to do with terminals, /dev/tty and /dev/ptmx. The rows with "-1" do not lead to a device:
// the path does not exist, or the name is not mapped to one.
INSTANTIATE_TEST_SUITE_P(Rs232, Rs232Refused,
                         ::testing::Values(RefusedRow{"dev_null", "/dev/null", "-2"},
                                           RefusedRow{"dev_zero", "/dev/zero", "-2"},
                                           RefusedRow{"regular_file", "@/file", "-2"},
                                           RefusedRow{"directory", "@", "-2"},
                                           RefusedRow{"fifo", "@/fifo", "-2"},
                                           RefusedRow{"controlling_terminal", "/dev/tty", "-2"},
                                           RefusedRow{"pty_multiplexer", "/dev/ptmx", "-2"},
                                           RefusedRow{"missing_file", "@/ttyUSB9", "-1"},
                                           RefusedRow{"missing_folder", "@/none/ttyUSB9", "-1"},
                                           RefusedRow{"relative_name", "ttyS0", "-1"},
                                           RefusedRow{"com0", "COM0", "-1"},
                                           RefusedRow{"empty_name", "", "-1"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Rs232Open, RegularFileIsLeftAsItWas) {
    TempDir dir;
    const std::string file = dir.path() + "/motors.cfg";
    std::ofstream(file) << "keep me";
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    DeviceEngine d;
    EXPECT_EQ(open_port(d, file), "-2");
    EXPECT_EQ(d.run({"rs232", "send"}, {"65"}), "-1");
    // Had the refusal left the file open, this packet would be written into it. The command
    // reports nothing, so only the file can tell.
    d.run({"robot", "aimotor", "powerdown"});
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "keep me");
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // The modification time catches a write or truncation even where the text ends up the same.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// Opening some devices acts by itself (a watchdog arms, a tape rewinds when closed): a
// device that is no terminal is refused without being opened.
TEST(Rs232Open, DeviceThatIsNoTerminalIsNotOpened) {
    TempDir dir;
    const std::string node = dir.path() + "/zero";
    // Character device 1, 5 is Linux's zero device. A node in the test's own folder can be watched
    // without noise from other programs that open /dev/zero.
    if (::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0)
        GTEST_SKIP() << "making a device node needs root";
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch is set before the engine looks at the node, since inotify reports only what
    // happens afterwards.
    ASSERT_GE(::inotify_add_watch(watch, node.c_str(), IN_OPEN), 0);
    DeviceEngine d;
    EXPECT_EQ(open_port(d, node), "-2");
    char events[4096];
    // The descriptor does not block, so a read with no event pending fails at once; a negative
    // result means that no open took place.
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the device was opened";
    // The watch does see an open.
    const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
    // A file system mounted without device support refuses the open. The check above then proved
    // nothing, so the test is skipped rather than passed.
    if (fd < 0) {
        ::close(watch);
        GTEST_SKIP() << "device nodes cannot be opened in " << dir.path();
    }
    ::close(fd);
    // The counterpart to the check above: without it, a watch that reports nothing would look like
    // an engine that opens nothing.
    EXPECT_GT(::read(watch, events, sizeof events), 0);
    ::close(watch);
}

// A serial port node of a number no serial driver serves here (/dev/ttyS191) names a port
// this machine does not have.
TEST(Rs232Open, SerialNodeWithoutAPortIsMissing) {
    TempDir dir;
    const std::string node = dir.path() + "/ttyS191";
    // Linux numbers serial ports from minor 64 of major 4, so ttyS191 is 64 + 191 = 255. The node
    // exists and has a terminal's number, yet the answer must be that of an absent port and not
    // the "-2" of a wrong kind of device.
    if (::mknod(node.c_str(), S_IFCHR | 0600, makedev(4, 255)) != 0)
        GTEST_SKIP() << "making a device node needs root";
    DeviceEngine d;
    EXPECT_EQ(open_port(d, node), "-1");
}

TEST(Rs232Open, ComPortThisMachineLacksIsMissing) {
    // COM9 is /dev/ttyS8; where that node exists with a UART behind it, COM9 is a port.
    if (std::filesystem::exists("/dev/ttyS8")) GTEST_SKIP() << "/dev/ttyS8 exists here";
    DeviceEngine d;
    // Only the name is given, so the line settings are defaults and the answer comes from the port
    // alone.
    EXPECT_EQ(d.run({"rs232", "open"}, {"COM9"}), "-1");
}

// ---- line settings the terminal refuses; the device stays free ----

struct BadLineRow {
    const char* name;
    std::string baud, bits, timeout;
    std::string want;
};

class Rs232BadLine : public ::testing::TestWithParam<BadLineRow> {};

// A pair that would open with good settings is used, so the refusal can come only from the row.
// The second engine then shows that a lock taken before the settings were tried is released again.
TEST_P(Rs232BadLine, Answer) {
    const BadLineRow& r = GetParam();
    PtyPair p;
    ASSERT_TRUE(p.ok());
    DeviceEngine d;
    EXPECT_EQ(d.run({"rs232", "open"}, {p.path(), r.baud, r.bits, "", "", "", "", r.timeout}),
              r.want);
    EXPECT_EQ(d.run({"rs232", "send"}, {"65"}), "-1");
    DeviceEngine other;
    EXPECT_EQ(open_port(other, p.path()), "1") << "the refused open still holds the device";
}

// The large baud rate must be refused and not cut to 32 bits: 1000000000000 would become
// 3567587328, a number that could be asked of the terminal. The time-out has its own answer, "-3",
// apart from the "-2" of the line settings.
INSTANTIATE_TEST_SUITE_P(
    Rs232, Rs232BadLine,
    ::testing::Values(BadLineRow{"baud_zero", "0", "8", "100", "-2"},
                      BadLineRow{"baud_negative", "-1", "8", "100", "-2"},
                      BadLineRow{"baud_ten_to_the_twelfth", "1000000000000", "8", "100", "-2"},
                      BadLineRow{"four_data_bits", "9600", "4", "100", "-2"},
                      BadLineRow{"nine_data_bits", "9600", "9", "100", "-2"},
                      BadLineRow{"negative_time_out", "9600", "8", "-1", "-3"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- the line read back from the terminal ----

struct LineRow {
    const char* name;
    std::string baud, bits, parity, stop;
    std::uint32_t speed;
    bool parodd, cmspar, inpck, cstopb;
};

class Rs232Line : public ::testing::TestWithParam<LineRow> {};

// The terminal is first set to the opposite of what the engine should leave, so a flag it forgets
// to clear shows up. Line settings belong to the terminal and not to a descriptor, which is why
// the test can both prepare and read them through its own slave.
TEST_P(Rs232Line, ReadBack) {
    const LineRow& r = GetParam();
    PtyPair p;
    ASSERT_TRUE(p.ok());
    // Start from a terminal left cooked, with flow control and a frame of its own.
    termios t{};
    ASSERT_EQ(::tcgetattr(p.slave(), &t), 0);
    t.c_iflag |= IXON | IXOFF | IXANY | ICRNL;
    t.c_oflag |= OPOST;
    t.c_lflag |= ICANON | ECHO | ISIG;
    t.c_cflag |= CRTSCTS | CSTOPB | PARODD | CMSPAR | HUPCL;
    t.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
    // A speed that no row expects, so a default of 9600 has to be set by the engine and cannot be
    // left over.
    cfsetspeed(&t, B1200);
    ::tcsetattr(p.slave(), TCSANOW, &t);

    DeviceEngine d;
    // The time-out is left out as well, so these rows also open with its default.
    ASSERT_EQ(d.run({"rs232", "open"}, {p.path(), r.baud, r.bits, r.parity, r.stop}), "1");
    termios held{};
    ASSERT_EQ(::tcgetattr(p.slave(), &held), 0);
    // Read through termios2, as 12345 and other rates without a B-constant cannot be told from the
    // plain termios.
    EXPECT_EQ(devtest::held_baud(p.slave()), r.speed);
    // A pseudo-terminal holds 8 data bits and no parity enable whatever it is asked
    // (serial_frame_test checks those bits); everything else it keeps.
    EXPECT_EQ((held.c_cflag & PARODD) != 0, r.parodd);
    EXPECT_EQ((held.c_cflag & CMSPAR) != 0, r.cmspar);
    // Input checking is on for all four parity kinds and off without parity. As the enable bit
    // itself is not kept here, this is the flag that tells even parity from none.
    EXPECT_EQ((held.c_iflag & INPCK) != 0, r.inpck);
    EXPECT_EQ((held.c_cflag & CSTOPB) != 0, r.cstopb);
    // Hardware flow control would stall output on a cable without those wires, and HUPCL would
    // drop the modem lines at the last close.
    EXPECT_EQ(held.c_cflag & (CRTSCTS | HUPCL), 0u);
    // CLOCAL makes the line ignore carrier detect, so a device that does not raise it can still be
    // used.
    EXPECT_NE(held.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(held.c_iflag & (IXON | IXOFF | IXANY | ICRNL), 0u);
    EXPECT_EQ(held.c_oflag & OPOST, 0u);
    EXPECT_EQ(held.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

// CMSPAR turns odd and even into mark and space: with PARODD the parity bit is fixed at 1, without
// it at 0. Parity words are matched in any case, and an unknown one means none. termios has a
// single flag for more than one stop bit, so ONE5STOPBITS sets the same CSTOPB as TWOSTOPBITS. The
// baud argument is evaluated, so "2*4800" is 9600.
INSTANTIATE_TEST_SUITE_P(
    Rs232, Rs232Line,
    ::testing::Values(
        LineRow{"defaults", "", "", "", "", 9600, false, false, false, false},
        LineRow{"baud_115200", "115200", "8", "", "", 115200, false, false, false, false},
        LineRow{"baud_4000000", "4000000", "8", "", "", 4000000, false, false, false, false},
        LineRow{"baud_arbitrary_12345", "12345", "8", "", "", 12345, false, false, false, false},
        LineRow{"baud_as_expression", "2*4800", "8", "", "", 9600, false, false, false, false},
        LineRow{"even_parity", "9600", "7", "EVENPARITY", "", 9600, false, false, true, false},
        LineRow{"odd_parity_lower_case", "9600", "7", "oddparity", "", 9600, true, false, true,
                false},
        LineRow{"mark_parity", "9600", "8", "MARKPARITY", "", 9600, true, true, true, false},
        LineRow{"space_parity", "9600", "8", "SPACEPARITY", "", 9600, false, true, true, false},
        LineRow{"unknown_parity_word_is_none", "9600", "8", "NOPARITY", "", 9600, false, false,
                false, false},
        LineRow{"two_stop_bits", "9600", "8", "", "TWOSTOPBITS", 9600, false, false, false, true},
        LineRow{"one_and_a_half_stop_bits_as_two", "9600", "5", "", "ONE5STOPBITS", 9600, false,
                false, false, true},
        LineRow{"one_stop_bit", "9600", "6", "", "ONESTOPBIT", 9600, false, false, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
