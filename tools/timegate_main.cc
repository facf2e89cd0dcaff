// TIMEGATE, started from outside with a clock time: keeps a serial port
// drained, shows the time of day in the top right corner and ends when the
// clock reaches the given hour and minute, or at once on F10.
//
//   TIMEGATE 05:30     waits until 5:30 in the morning
//   TIMEGATE 13:30     waits until 1:30 in the afternoon
//
// No failure rules: a failure ends the run with the report of an unhandled
// failure. Every statement before the wait loop has step 0; the wait loop,
// the F10 trap and ReadSerialChar have step 10.
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/gamedata/failure.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/serial.h"
#include "tools/target_time.h"
#include "tools/tool_screen.h"
#include "tools/trans_config.h"

namespace kavro::timegate {
namespace {

constexpr int kWaitLoopStep = 10;
constexpr int kClockRow = 1;
constexpr int kClockColumn = 64;
constexpr char kLineFeed = 10;

// The start screen, one line per row from row 1, shown whatever the command
// line holds.
constexpr std::string_view kStartScreen[] = {
    "",
    "                         KAVRO TIMEGATE: wait for a clock time",
    "",
    " The command line is:",
    "                       TIMEGATE 05:30",
    "         (will let the computer wait untill the time reaches 5:30 A.M.",
    "",
    "                       TIMEGATE 13:30",
    "         (will let the computer wait untill the time reaches 1:30 P.M.",
};

// The serial kit's settings as TIMEGATE passes them: the line is taken as
// it is set up.
constexpr int32_t kBaud = 0;
constexpr int16_t kHandshake = 0;
constexpr int16_t kFossil = 0;

// The port is given back however the run ends.
class OpenPort {
 public:
  explicit OpenPort(const SerialPortSettings& settings) {
    const int16_t port = RoundToInt16(settings.port);
    const int16_t data_bits = RoundToInt16(settings.data_bits);
    int16_t irq = 0;
    SerialOpen(port, irq, data_bits, ParityCode(settings.parity_letter),
               LowWord(settings.stop_bits), kBaud, kHandshake, kFossil);
  }
  ~OpenPort() { SerialClose(); }
  OpenPort(const OpenPort&) = delete;
  OpenPort& operator=(const OpenPort&) = delete;
};

// One received byte as a one-character text; nothing waiting and a line
// feed give the empty text.
std::string ReadSerialChar() {
  const int16_t byte = SerialRead();
  if (byte == 0 || byte == kLineFeed) return "";
  return std::string(1, static_cast<char>(byte));
}

// Prints the ending's line, gives the port back and ends the run.
[[noreturn]] void EndWith(std::string_view line) {
  PrintLineAtCursor(line);
  SerialClose();
  EndRun();
}

[[noreturn]] void AbortOnF10() { EndWith("aborted by user"); }

// F10 is acted on only between two passes of the wait loop; other keys are
// taken and dropped.
void CheckF10() {
  for (Key key = PollKey(); key != Key::kNone; key = PollKey()) {
    if (key == Key::kF10) AbortOnF10();
  }
}

void WaitForClockTime(const std::string& tail) {
  Screen& screen = Screen::Get();
  // Keys are not echoed over the screen from the start; F10 counts only
  // once the trap is armed.
  KeyboardSession keyboard;

  // The time to wait for, from the command line.
  const std::string target = TargetTimeFromTail(tail);

  // The start screen.
  screen.Clear();
  for (std::string_view line : kStartScreen) screen.Print(line, true);

  // The serial-port settings from TRANS.CFG.
  const SerialPortSettings settings = ReadTransConfig();

  // The port, open from here to every ending (it is closed on each).
  OpenPort port(settings);

  // Only a time of five characters can be waited for.
  if (!IsValidTargetTime(target)) EndWith("Invalid time");

  // What is waited for, and how to stop waiting.
  screen.Print("Waiting for the time of " + target, true);
  screen.Print("", true);
  screen.Print("Press F10 to abort at any time", true);

  // The F10 trap: what was pressed before it was armed does not count.
  FlushKeyboard();

  // The wait. Redrawing the same five characters changes nothing on
  // the screen, so the clock is drawn when it shows something new.
  Step(kWaitLoopStep);
  std::string shown;
  for (;;) {
    const std::string now = TimeText().substr(0, kTargetTimeLength);
    if (now != shown) {
      screen.Locate(kClockRow, kClockColumn);
      screen.Print("TIME: " + now, false);
      shown = now;
    }
    if (now == target) EndWith("Time has arrived");
    ReadSerialChar();  // one byte out of the kit's buffer per pass
    WaitForKeyOrTimeout(kPassPauseMs);  // a key press ends the pause at once
    CheckF10();
  }
}

}  // namespace
}  // namespace kavro::timegate

int main(int argc, char** argv) {
  const std::string tail = kavro::timegate::CommandTail(argc, argv);
  return kavro::RunProgram({"TIMEGATE", /*has_step_table=*/true, /*lists_step_zero=*/true},
                           [&tail] { kavro::timegate::WaitForClockTime(tail); });
}
