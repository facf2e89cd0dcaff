#include "platform/keyboard.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/fatal_signals.h"

namespace kavro {

namespace {

constexpr unsigned char kEscape = 0x1B;
// How long the rest of an escape sequence may take to arrive after its ESC.
constexpr int kSequenceWaitMs = 50;
constexpr size_t kLongestSequence = 16;
constexpr int kWaitForKeySliceMs = 100;

// What F10 sends after its ESC on the terminals in use: xterm, the Linux
// console, tmux, screen, rxvt and vt220 ("[21~"), vt100 ("Ox"), the SCO
// console ("[V").
constexpr std::array<std::string_view, 3> kF10Sequences = {"[21~", "Ox", "[V"};

// The terminal as it was before the first session, and how many sessions
// live (the failure report's key wait may open one inside a program's own).
struct SavedTerminal {
  volatile sig_atomic_t saved = 0;
  termios settings{};
  int depth = 0;
};
SavedTerminal& Saved() {
  static SavedTerminal s;
  return s;
}

// Safe in a signal handler: tcsetattr is async-signal-safe.
void RestoreTerminal() {
  SavedTerminal& s = Saved();
  if (s.saved) {
    tcsetattr(STDIN_FILENO, TCSANOW, &s.settings);
    s.saved = 0;
  }
}

void RestoreAtExit() {
  static const bool registered = [] { return std::atexit(RestoreTerminal) == 0; }();
  (void)registered;
}

enum class Input { kNone, kReady, kHungUp };

Input WaitInput(int timeout_ms) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return Input::kNone;
  if (p.revents & POLLIN) return Input::kReady;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) ? Input::kHungUp : Input::kNone;
}

bool ByteReady(int timeout_ms) { return WaitInput(timeout_ms) == Input::kReady; }

int ReadByte() {
  unsigned char c;
  return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}

// The rest of an escape sequence, read whole so none of it is taken for a
// key of its own: ESC [ parameters final, ESC O final, or a lone ESC.
std::string ReadEscapeSequence() {
  std::string seq;
  while (seq.size() < kLongestSequence && ByteReady(kSequenceWaitMs)) {
    int b = ReadByte();
    if (b < 0) break;
    seq.push_back(static_cast<char>(b));
    if (seq.size() == 1) {
      if (b != '[' && b != 'O') break;  // ESC and a plain key (Alt+key)
      continue;
    }
    if (seq[0] == 'O') break;                       // SS3: one final byte
    if (seq.size() == 2 && b == '[') continue;      // Linux console F1..F5: ESC [ [ A
    if (b >= 0x40 && b <= 0x7E) break;              // CSI final byte
  }
  return seq;
}

}  // namespace

bool KeyboardPresent() { return isatty(STDIN_FILENO) == 1; }

KeyboardSession::KeyboardSession() {
  if (!KeyboardPresent()) return;
  SavedTerminal& s = Saved();
  if (s.depth++ > 0) return;
  termios raw;
  if (tcgetattr(STDIN_FILENO, &raw) != 0) return;
  s.settings = raw;
  s.saved = 1;
  RestoreAtExit();
  RestoreOnFatalSignal(RestoreTerminal);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

KeyboardSession::~KeyboardSession() {
  if (!KeyboardPresent()) return;
  SavedTerminal& s = Saved();
  if (s.depth == 0 || --s.depth > 0) return;
  RestoreTerminal();
}

bool IsF10Sequence(std::string_view after_escape) {
  for (std::string_view f10 : kF10Sequences) {
    if (after_escape == f10) return true;
  }
  return false;
}

Key PollKey() {
  if (!KeyboardPresent() || !ByteReady(0)) return Key::kNone;
  int c = ReadByte();
  if (c < 0) return Key::kNone;
  if (c != kEscape) return Key::kOther;
  return IsF10Sequence(ReadEscapeSequence()) ? Key::kF10 : Key::kOther;
}

void FlushKeyboard() {
  if (KeyboardPresent()) tcflush(STDIN_FILENO, TCIFLUSH);
}

void WaitForKey() {
  if (!KeyboardPresent()) return;
  KeyboardSession session;
  for (;;) {
    Input input = WaitInput(kWaitForKeySliceMs);
    if (input == Input::kHungUp) return;  // the terminal is gone: no key will come
    if (input == Input::kReady) break;
  }
  PollKey();
}

bool WaitForKeyOrTimeout(int timeout_ms) {
  if (KeyboardPresent()) {
    Input input = WaitInput(timeout_ms);
    if (input == Input::kReady) return true;
    if (input == Input::kNone) return false;
  }
  // No keyboard, or one that hung up: the pause still lasts its time.
  poll(nullptr, 0, timeout_ms);
  return false;
}

}  // namespace kavro
