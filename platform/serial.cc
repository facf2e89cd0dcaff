#include "platform/serial.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "platform/fatal_signals.h"

namespace kavro {

namespace {

constexpr std::array<const char*, kSerialPortCount> kPortSettings = {
    "KAVRO_COM1", "KAVRO_COM2", "KAVRO_COM3", "KAVRO_COM4"};
constexpr std::array<const char*, kSerialPortCount> kDefaultDevices = {
    "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
constexpr int kModemLines = TIOCM_DTR | TIOCM_RTS;

struct BaudSpeed {
  int32_t baud;
  speed_t speed;
};
constexpr BaudSpeed kBaudSpeeds[] = {
    {110, B110},     {300, B300},     {600, B600},     {1200, B1200},  {2400, B2400},
    {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},
    {115200, B115200},
};

struct DataBits {
  int16_t bits;
  tcflag_t size;
};
constexpr DataBits kDataBits[] = {{5, CS5}, {6, CS6}, {7, CS7}, {8, CS8}};

// The open port: its device, what it was like before, and the kit's buffer.
struct Port {
  int fd = -1;
  termios before{};
  bool modem_lines_known = false;
  int modem_before = 0;
  std::array<uint8_t, kSerialReceiveBufferSize> buffer{};
  size_t head = 0;   // the oldest byte not yet read
  size_t count = 0;  // bytes waiting
};
// At namespace scope, so the signal handler reaches it without a guard.
Port the_port;
Port& ThePort() { return the_port; }

// The line's settings and modem lines as they were before the open.
void GiveBack(Port& port) {
  if (port.modem_lines_known) {
    int lower = kModemLines & ~port.modem_before;
    if (lower != 0) ioctl(port.fd, TIOCMBIC, &lower);
  }
  tcsetattr(port.fd, TCSANOW, &port.before);
}

// Async-signal-safe: ioctl and tcsetattr only.
void GiveBackOnSignal() {
  if (the_port.fd >= 0) GiveBack(the_port);
}

// Raw input: every byte as it arrives, nothing echoed, translated or held.
void MakeRaw(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                      ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

// Speed and framing, only when a baud rate is given.
void SetLine(termios& t, int16_t data_bits, int16_t parity, int16_t stop_bits, int32_t baud) {
  for (const BaudSpeed& entry : kBaudSpeeds) {
    if (entry.baud == baud) {
      cfsetispeed(&t, entry.speed);
      cfsetospeed(&t, entry.speed);
    }
  }
  for (const DataBits& entry : kDataBits) {
    if (entry.bits == data_bits) {
      t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | entry.size;
    }
  }
  t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
  if (parity == kParityOdd) t.c_cflag |= PARENB | PARODD;
  if (parity == kParityEven) t.c_cflag |= PARENB;
  if (stop_bits == kTwoStopBits) {
    t.c_cflag |= CSTOPB;
  } else {
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
  }
}

// Moves what the device holds into the kit's buffer; what does not fit is
// read all the same and dropped, as a full receive buffer drops bytes.
void TakeFromDevice(Port& port) {
  std::array<uint8_t, kSerialReceiveBufferSize> chunk;
  for (;;) {
    ssize_t n = ::read(port.fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nothing waiting (EAGAIN), or the line is gone
    for (ssize_t i = 0; i < n && port.count < port.buffer.size(); ++i) {
      port.buffer[(port.head + port.count) % port.buffer.size()] = chunk[static_cast<size_t>(i)];
      ++port.count;
    }
    if (static_cast<size_t>(n) < chunk.size()) return;
  }
}

}  // namespace

std::string SerialDevicePath(int port) {
  if (port < 1 || port > kSerialPortCount) return "";
  const size_t index = static_cast<size_t>(port - 1);
  const char* setting = std::getenv(kPortSettings[index]);
  return setting != nullptr && *setting != '\0' ? setting : kDefaultDevices[index];
}

// The kit's interrupt line and FOSSIL flag have nothing to set on Linux.
void SerialOpen(int16_t port_number, [[maybe_unused]] int16_t& irq, int16_t data_bits,
                int16_t parity, int16_t stop_bits, int32_t baud, int16_t handshake,
                [[maybe_unused]] int16_t fossil) {
  SerialClose();
  const std::string device = SerialDevicePath(port_number);
  if (device.empty()) return;
  // Non-blocking, so neither a missing carrier nor an empty line ever waits.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  Port& port = ThePort();
  termios settings;
  if (!isatty(fd) || tcgetattr(fd, &settings) != 0) {
    ::close(fd);  // not a serial line: as if no port were named
    return;
  }
  port = Port{};
  RestoreOnFatalSignal(GiveBackOnSignal);
  port.fd = fd;
  port.before = settings;
  MakeRaw(settings);
  if (handshake == 0) settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  if (baud != 0) SetLine(settings, data_bits, parity, stop_bits, baud);
  tcsetattr(fd, TCSANOW, &settings);
  // A pseudo-terminal has no modem lines; a real port gets DTR and RTS up.
  port.modem_lines_known = ioctl(fd, TIOCMGET, &port.modem_before) == 0;
  if (port.modem_lines_known) {
    int lines = kModemLines;
    ioctl(fd, TIOCMBIS, &lines);
  }
}

int16_t SerialRead() {
  Port& port = ThePort();
  if (port.fd < 0) return 0;
  TakeFromDevice(port);
  if (port.count == 0) return 0;
  const uint8_t byte = port.buffer[port.head];
  port.head = (port.head + 1) % port.buffer.size();
  --port.count;
  return byte;
}

void SerialClose() {
  Port& port = ThePort();
  if (port.fd < 0) return;
  GiveBack(port);
  ::close(port.fd);
  port.fd = -1;
  port.count = 0;
}

bool SerialIsOpen() { return ThePort().fd >= 0; }

}  // namespace kavro
