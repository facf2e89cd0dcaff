// The serial-port kit: one port at a time, opened, read byte by byte without
// blocking, and given back as it was found.
//
// Ports 1 to 4 are COM1 to COM4, the terminal devices named by the settings
// KAVRO_COM1 .. KAVRO_COM4 (by default /dev/ttyS0 .. /dev/ttyS3). Port 0, any
// other number, and a device that cannot be opened as a terminal open
// nothing: every read then gives 0 and the close does nothing.
//
// Opening puts the line into raw input (no echo, no line editing, no flow
// control) and raises DTR and RTS; with a baud rate of 0 the line's speed,
// data bits, parity and stop bits stay as they are. Received bytes are taken
// from the device into the kit's receive buffer whenever the kit is read, so
// the device's own queue never backs up; when the kit's buffer is full, new
// bytes are dropped. Closing gives back the terminal settings and the modem
// lines as they were before the open.
#ifndef KAVRO_PLATFORM_SERIAL_H_
#define KAVRO_PLATFORM_SERIAL_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace kavro {

constexpr int kSerialPortCount = 4;
constexpr size_t kSerialReceiveBufferSize = 4096;

enum SerialParity : int16_t { kParityNone = 0, kParityOdd = 1, kParityEven = 2 };
constexpr int16_t kTwoStopBits = 2;  // any other value is one stop bit

// The device of port 1..4 (from KAVRO_COMn or the default); "" for any other port.
std::string SerialDevicePath(int port);

// Opens `port`. `irq` (0: the port's usual line) is kept for the callers that
// pass it; no interrupt line is touched here. `handshake` 0 is none; the
// FOSSIL flag is ignored. A port already open is closed first.
void SerialOpen(int16_t port, int16_t& irq, int16_t data_bits, int16_t parity,
                int16_t stop_bits, int32_t baud, int16_t handshake, int16_t fossil);

// The oldest received byte not yet read (0..255), or 0 when none is waiting.
int16_t SerialRead();

// Gives the port back; does nothing when nothing is open.
void SerialClose();

// True while a device is open (tests).
bool SerialIsOpen();

}  // namespace kavro

#endif  // KAVRO_PLATFORM_SERIAL_H_
