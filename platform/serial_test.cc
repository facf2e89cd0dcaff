#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/testutil.h"

namespace kavro {
namespace {

// A pseudo-terminal standing in for a serial line: the test writes what the
// far end sends into the master; the kit opens the slave by its name.
class FakeLine {
 public:
  // When openpty fails the name stays empty and both descriptors stay -1. Tests therefore assert a
  // non-empty name before they use the line.
  FakeLine() {
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) name_ = name;
  }
  ~FakeLine() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  const std::string& name() const { return name_; }
  // Settings belong to the terminal, not to a descriptor, so this sees what the kit set through
  // its own open of the same slave.
  termios Settings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  void SetSettings(const termios& t) { tcsetattr(slave_, TCSANOW, &t); }
  void Send(const std::string& bytes) {
    // A failed assertion here returns from Send only; the calling test goes on and fails at its
    // own checks.
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    poll(nullptr, 0, 20);  // the line discipline hands them on
  }
  int Waiting() const {
    // Starts at -1 so that a failed ioctl cannot pass for a drained line, which is 0.
    int n = -1;
    ioctl(slave_, FIONREAD, &n);
    return n;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
};

// Points KAVRO_COM<port> somewhere for the scope.
class PortSetting {
 public:
  PortSetting(int port, const std::string& device) : name_("KAVRO_COM" + std::to_string(port)) {
    const char* old = std::getenv(name_.c_str());
    // The old value is copied before setenv, which may invalidate the pointer getenv gave. The
    // flag tells a variable that was unset from one that was set to nothing, so the destructor can
    // restore either.
    if (old != nullptr) saved_ = old, had_ = true;
    setenv(name_.c_str(), device.c_str(), 1);
  }
  ~PortSetting() {
    if (had_) {
      setenv(name_.c_str(), saved_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::string saved_;
  bool had_ = false;
};

// The defaults leave the line's speed and framing alone, since SerialOpen applies them only for a
// nonzero baud. The irq is a local because SerialOpen takes it by reference.
void OpenPort(int16_t port, int32_t baud = 0, int16_t data_bits = 8, int16_t parity = 0,
              int16_t stop_bits = 1) {
  int16_t irq = 0;
  SerialOpen(port, irq, data_bits, parity, stop_bits, baud, 0, 0);
}

// Stops at the first 0, which means either nothing waiting or a received zero byte, so it suits
// only data without zero bytes.
std::string ReadAll() {
  std::string got;
  for (int16_t b = SerialRead(); b != 0; b = SerialRead()) got.push_back(static_cast<char>(b));
  return got;
}

// Compares field by field because a termios may hold padding that a memory comparison would trip
// over. The control characters count too, as raw input overwrites VMIN and VTIME.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) &&
         std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// A pseudo-terminal always keeps eight data bits and no parity enable; of
// the framing it holds what odd parity and the stop bits set.
constexpr tcflag_t kFraming = PARODD | CSTOPB;

TEST(SerialTest, DevicePathsComeFromTheSettingsOrTheDefaults) {
  testing::TempDir dir;
  EXPECT_EQ(SerialDevicePath(0), "");
  EXPECT_EQ(SerialDevicePath(5), "");
  EXPECT_EQ(SerialDevicePath(-1), "");
  {
    PortSetting unset(2, "");
    EXPECT_EQ(SerialDevicePath(2), "/dev/ttyS1");
  }
  // No file named modem is created: the lookup returns the setting's text without touching the
  // device.
  PortSetting com3(3, dir / "modem");
  EXPECT_EQ(SerialDevicePath(3), dir / "modem");
}

TEST(SerialTest, WhatOpensNothingReadsNothing) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir / "plain", "not a line");
  PortSetting missing(1, dir / "missing");
  PortSetting plain_file(2, dir / "plain");
  struct Case {
    int16_t port;
    const char* what;
  };
  // The numbers outside 1 to 4 get no device path, 0x3F8 being 1016. The missing device fails at
  // open, and the plain file opens but is turned away by isatty.
  const Case cases[] = {{0, "port 0"},     {1, "a missing device"}, {2, "a plain file"},
                        {5, "port 5"},     {0x3F8, "a base address"}, {-1, "a negative port"}};
  for (const Case& c : cases) {
    OpenPort(c.port);
    EXPECT_FALSE(SerialIsOpen()) << c.what;
    EXPECT_EQ(SerialRead(), 0) << c.what;
    SerialClose();
  }
  // The kit opens without O_CREAT or O_TRUNC, so a failed attempt neither alters the plain file
  // nor creates the missing one.
  EXPECT_EQ(testing::ReadFileBytes(dir / "plain"), "not a line");
  EXPECT_FALSE(testing::FileExists(dir / "missing"));
}

TEST(SerialTest, ReceivedBytesComeOutInOrderAndTheLineIsDrained) {
  FakeLine line;
  ASSERT_FALSE(line.name().empty());
  PortSetting com1(1, line.name());
  OpenPort(1);
  ASSERT_TRUE(SerialIsOpen());
  EXPECT_EQ(SerialRead(), 0) << "nothing sent yet";

  // Line feeds, carriage returns and Ctrl-C pass untranslated; a zero byte
  // reads the same as nothing waiting.
  line.Send(std::string("AT\r\n\x03z", 6));
  EXPECT_EQ(ReadAll(), std::string("AT\r\n\x03z", 6));
  EXPECT_EQ(SerialRead(), 0);

  // One read takes everything the device holds into the kit's buffer.
  const std::string burst(3000, 'x');
  line.Send(burst);
  EXPECT_EQ(SerialRead(), 'x');
  EXPECT_EQ(line.Waiting(), 0);
  EXPECT_EQ(ReadAll(), std::string(2999, 'x'));
  SerialClose();
  EXPECT_FALSE(SerialIsOpen());
}

TEST(SerialTest, ABaudOfZeroLeavesSpeedAndFramingAndCloseGivesAllBack) {
  FakeLine line;
  ASSERT_FALSE(line.name().empty());
  termios before = line.Settings();
  cfsetispeed(&before, B2400);
  cfsetospeed(&before, B2400);
  before.c_cflag |= kFraming;
  before.c_lflag |= ICANON | ECHO;
  line.SetSettings(before);
  // Read back because the driver may adjust what it was asked for; the comparison after the close
  // needs what the line really held.
  before = line.Settings();

  PortSetting com4(4, line.name());
  // The framing passed here differs from the line's on purpose. If it were applied, even parity
  // would clear PARODD and one stop bit would clear CSTOPB, and the check below would fail.
  OpenPort(4, /*baud=*/0, /*data_bits=*/7, kParityEven, /*stop_bits=*/1);
  ASSERT_TRUE(SerialIsOpen());
  const termios open = line.Settings();
  EXPECT_EQ(open.c_cflag & kFraming, kFraming);
  EXPECT_EQ(cfgetospeed(&open), static_cast<speed_t>(B2400));
  EXPECT_EQ(open.c_lflag & (ICANON | ECHO), 0u) << "raw input while open";
  SerialClose();
  EXPECT_TRUE(SameSettings(line.Settings(), before));
}

TEST(SerialTest, AGivenBaudSetsSpeedAndFramingUntilClose) {
  FakeLine line;
  ASSERT_FALSE(line.name().empty());
  const termios before = line.Settings();
  PortSetting com2(2, line.name());
  struct Case {
    int16_t data_bits, parity, stop_bits;
    tcflag_t framing;
  };
  // Even parity sets only PARENB, which the pseudo-terminal drops, so the second row expects just
  // CSTOPB. A stop_bits of 3 is not kTwoStopBits and so counts as one. The data bits are passed
  // but cannot be seen in kFraming.
  const Case cases[] = {
      {8, kParityNone, 1, 0},
      {7, kParityEven, kTwoStopBits, CSTOPB},
      {7, kParityOdd, 1, PARODD},
      {5, kParityOdd, 3, PARODD},
  };
  for (const Case& c : cases) {
    OpenPort(2, 9600, c.data_bits, c.parity, c.stop_bits);
    ASSERT_TRUE(SerialIsOpen());
    const termios open = line.Settings();
    EXPECT_EQ(open.c_cflag & kFraming, c.framing) << c.data_bits << " bits";
    EXPECT_EQ(cfgetospeed(&open), static_cast<speed_t>(B9600));
    SerialClose();
    EXPECT_TRUE(SameSettings(line.Settings(), before)) << c.data_bits << " bits";
  }
}

TEST(SerialTest, OpeningAgainClosesTheFirstPortFirst) {
  FakeLine first, second;
  ASSERT_FALSE(first.name().empty());
  ASSERT_FALSE(second.name().empty());
  const termios before = first.Settings();
  PortSetting com1(1, first.name());
  PortSetting com2(2, second.name());
  OpenPort(1);
  OpenPort(2);
  // The second open closed the first port on its way, so the first line already has its old
  // settings back without an explicit SerialClose.
  EXPECT_TRUE(SameSettings(first.Settings(), before));
  first.Send("a");
  second.Send("b");
  // The byte sent to the first line must not show up, as the kit now reads only the second.
  EXPECT_EQ(ReadAll(), "b");
  SerialClose();
}

}  // namespace
}  // namespace kavro
