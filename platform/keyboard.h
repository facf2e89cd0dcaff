// The keyboard, read from the terminal without echo.
//
// While a KeyboardSession lives, the terminal on stdin is in raw mode; it is
// restored when the session ends, and on every way the program ends (exit,
// fatal signal). With no terminal on stdin there is no keyboard: nothing is
// ever pressed.
#ifndef KAVRO_PLATFORM_KEYBOARD_H_
#define KAVRO_PLATFORM_KEYBOARD_H_

namespace kavro {

enum class Key { kNone, kF10, kOther };

// True when stdin is a terminal.
bool KeyboardPresent();

class KeyboardSession {
 public:
  KeyboardSession();   // raw mode, no echo (does nothing without a keyboard)
  ~KeyboardSession();  // the terminal's settings given back
  KeyboardSession(const KeyboardSession&) = delete;
  KeyboardSession& operator=(const KeyboardSession&) = delete;
};

// The next key press, without waiting: kNone when nothing was pressed. An
// escape sequence (F10 is ESC [ 2 1 ~) is read whole.
Key PollKey();

// Empties what was typed ahead.
void FlushKeyboard();

// Waits for one key press (no echo). Returns at once without a keyboard.
void WaitForKey();

}  // namespace kavro

#endif  // KAVRO_PLATFORM_KEYBOARD_H_
