#include "platform/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kavro {

namespace {

struct SavedTerminal {
  bool saved = false;
  termios settings{};
};
SavedTerminal& Saved() {
  static SavedTerminal s;
  return s;
}

void Restore() {
  if (Saved().saved) {
    tcsetattr(STDIN_FILENO, TCSANOW, &Saved().settings);
    Saved().saved = false;
  }
}

bool ByteReady(int timeout_ms) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN);
}

int ReadByte() {
  unsigned char c;
  return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}

}  // namespace

bool KeyboardPresent() { return isatty(STDIN_FILENO) == 1; }

KeyboardSession::KeyboardSession() {
  if (!KeyboardPresent() || Saved().saved) return;
  termios raw;
  if (tcgetattr(STDIN_FILENO, &raw) != 0) return;
  Saved().settings = raw;
  Saved().saved = true;
  std::atexit(Restore);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

KeyboardSession::~KeyboardSession() { Restore(); }

Key PollKey() {
  if (!KeyboardPresent() || !ByteReady(0)) return Key::kNone;
  int c = ReadByte();
  if (c != 0x1B) return c < 0 ? Key::kNone : Key::kOther;
  // An escape sequence: read what follows at once.
  std::string seq;
  while (ByteReady(10) && seq.size() < 8) {
    int b = ReadByte();
    if (b < 0) break;
    seq.push_back(static_cast<char>(b));
    if (b == '~' || (seq.size() >= 2 && b >= 'A' && b <= 'Z')) break;
  }
  return seq == "[21~" ? Key::kF10 : Key::kOther;
}

void FlushKeyboard() {
  if (KeyboardPresent()) tcflush(STDIN_FILENO, TCIFLUSH);
}

void WaitForKey() {
  if (!KeyboardPresent()) return;
  KeyboardSession session;
  while (!ByteReady(100)) {
  }
  PollKey();
}

}  // namespace kavro
