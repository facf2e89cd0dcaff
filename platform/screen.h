// The 80x25 text screen.
//
// A cell model (character + attribute, cursor) that tests read directly, and
// one of two outputs: ANSI sequences when stdout is a terminal, or a plain
// readable log of every text as it is printed when stdout is redirected (no
// escape codes, so a cron log shows every line a run printed). There is no
// alternate screen: what a program drew stays on the terminal when it ends.
// Prints that come in a quick run are sent to stdout together (see Flush).
#ifndef KAVRO_PLATFORM_SCREEN_H_
#define KAVRO_PLATFORM_SCREEN_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavro {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr uint8_t kBlockCharacter = 254;  // the status-row block
constexpr int kBlinkingForeground = 16;   // foreground 16..31 blinks

struct ScreenCell {
  uint8_t character = ' ';
  uint8_t attribute = 7;  // background * 16 + foreground (0..15)
  bool blinking = false;
};

enum class ScreenOutput { kAuto, kAnsi, kPlain, kNone };

class Screen {
 public:
  static Screen& Get();

  // Picks the output; kAuto (the default) chooses ANSI on a terminal and
  // plain text otherwise. kNone keeps only the model (unit tests).
  void SetOutput(ScreenOutput output);
  // Back to the state a run starts with: blank screen, cursor at 1,1, light
  // grey on black (for tests that run programs in-process).
  void Reset();

  void Clear();                      // CLS: blanks in the current colour, cursor to 1,1
  void Locate(int row, int column);  // 1-based, as LOCATE
  void Color(int foreground);        // keeps the background
  void Color(int foreground, int background);
  // PRINT: text at the cursor, wrapping at column 80 and scrolling at row 25;
  // with line_end the cursor moves to the start of the next line.
  void Print(std::string_view text, bool line_end = true);
  // Sends what a quick run of prints left held to stdout, and a colour set
  // since the last print. Done by itself within a moment while printing
  // goes on, after a print without line end (a prompt), and when the
  // program ends or dies; call it before another program writes to the
  // screen.
  void Flush();

  int row() const { return row_; }
  int column() const { return column_; }
  const ScreenCell& At(int row, int column) const;  // 1-based
  std::string RowText(int row) const;               // the 80 characters of a row, right-trimmed

 private:
  Screen();
  void Emit(std::string_view bytes);
  void SendColour();
  uint8_t Attribute() const;  // of the current colour
  bool Blinking() const;
  void ScrollUp();
  void Newline();

  std::array<std::array<ScreenCell, kScreenColumns>, kScreenRows> cells_{};
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  ScreenOutput output_ = ScreenOutput::kAuto;
  bool plain_line_open_ = false;
};

}  // namespace kavro

#endif  // KAVRO_PLATFORM_SCREEN_H_
