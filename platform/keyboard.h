// The keyboard, read from the terminal without echo.
//
// While a KeyboardSession lives, the terminal on stdin is in raw mode; it is
// restored when the session ends, and on every way the program ends (exit,
// fatal signal). Sessions may nest (the failure report's key wait inside a
// program's own): the terminal is given back when the outermost one ends.
// With no terminal on stdin there is no keyboard: nothing is ever pressed.
#ifndef KAVRO_PLATFORM_KEYBOARD_H_
#define KAVRO_PLATFORM_KEYBOARD_H_

#include <string_view>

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
// escape sequence (F10 is ESC [ 2 1 ~, ESC O x on vt100, ESC [ V on the SCO
// console) is read whole.
Key PollKey();

// Empties what was typed ahead.
void FlushKeyboard();

// Waits for one key press (no echo). Returns at once without a keyboard.
void WaitForKey();

// Waits until a key press is waiting to be read (true) or `timeout_ms` has
// passed (false); without a keyboard it only waits. Reads nothing.
bool WaitForKeyOrTimeout(int timeout_ms);

// True when the bytes that follow an ESC are one of the common F10 sequences.
bool IsF10Sequence(std::string_view after_escape);

}  // namespace kavro

#endif  // KAVRO_PLATFORM_KEYBOARD_H_
