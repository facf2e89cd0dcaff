#include "platform/screen.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/fatal_signals.h"

namespace kavro {

namespace {

// The console's character set (code page 437) in UTF-8, so names and the
// status-row block look on a terminal as they did on the PC. Control bytes
// show as their glyphs too, never as terminal controls.
constexpr std::string_view kCodePage437[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};

// DOS colour numbers (blue = 1, red = 4) to ANSI colour offsets (red = 1, blue = 4).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kColourCount = 16;
constexpr int kBrightBit = 8;

// What the plain log and the terminal have been sent so far, beside the model.
struct OutputState {
  int plain_row = 1;      // the model row the open plain line belongs to
  int plain_column = 1;   // the column the next plain character lands on
  int ansi_attribute = -1;
  bool ansi_blinking = false;
  bool wrap_pending = false;  // the last print filled column 80
};
OutputState& Output() {
  static OutputState state;
  return state;
}

// Text on its way to stdout. A print goes out at once, unless prints come
// in a run (a counter shown for every record): then what is printed is held
// and sent in one write when the buffer fills, when the run slows down,
// when a print leaves the cursor on its line (a prompt or a status that
// stays put), and before another program, a key wait or the end of the run.
// Plain data with no destructor, so it is still there for the exit handlers.
constexpr size_t kHeldCapacity = 16384;
constexpr int64_t kRunWindowNs = 50'000'000;  // prints counted per 50 ms
constexpr int kLonePrintsPerWindow = 32;      // written at once; more in the window are held
struct HeldOutput {
  char bytes[kHeldCapacity];
  volatile size_t used;  // read by the fatal-signal handler
  int64_t window_start;
  int emits_in_window;
  bool handlers_registered;
};
HeldOutput& Held() {
  static HeldOutput held;
  return held;
}

// A screen that cannot be written loses the text, nothing else.
void WriteOut(const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(STDOUT_FILENO, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

void SendHeld() {
  HeldOutput& held = Held();
  const size_t used = held.used;
  if (used == 0) return;
  held.used = 0;
  WriteOut(held.bytes, used);
}

// Async-signal-safe: write is, and the buffer is plain memory.
void SendHeldOnFatalSignal() {
  HeldOutput& held = Held();
  const size_t used = held.used;
  held.used = 0;
  if (used > 0 && used <= kHeldCapacity) WriteOut(held.bytes, used);
}

void RegisterHeldHandlers() {
  HeldOutput& held = Held();
  if (held.handlers_registered) return;
  held.handlers_registered = true;
  std::atexit(SendHeld);
  RestoreOnFatalSignal(SendHeldOnFatalSignal);
}

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// True when this emit belongs to a run of prints and may be held.
bool InARun() {
  HeldOutput& held = Held();
  const int64_t now = NowNs();
  if (now - held.window_start >= kRunWindowNs || now < held.window_start) {
    held.window_start = now;
    held.emits_in_window = 0;
  }
  return ++held.emits_in_window > kLonePrintsPerWindow;
}

// The terminal's own colours back when the program ends, so the shell's
// prompt does not come up blinking red.
void RestoreTerminalColours() {
  constexpr std::string_view kReset = "\x1b[0m";
  SendHeld();
  WriteOut(kReset.data(), kReset.size());
}

void RestoreColoursAtExit() {
  static const bool registered = [] { return std::atexit(RestoreTerminalColours) == 0; }();
  (void)registered;
}

ScreenOutput Resolve(ScreenOutput output) {
  if (output != ScreenOutput::kAuto) return output;
  // Asked once: the status rows print often and stdout does not change.
  static const bool terminal = isatty(STDOUT_FILENO) == 1;
  return terminal ? ScreenOutput::kAnsi : ScreenOutput::kPlain;
}

std::string AnsiAttribute(uint8_t attribute, bool blinking) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string sgr = "\x1b[0";
  sgr += ';';
  sgr += std::to_string((foreground & kBrightBit ? 90 : 30) + kAnsiColour[foreground & 7]);
  sgr += ';';
  sgr += std::to_string(40 + kAnsiColour[background]);
  if (blinking) sgr += ";5";
  sgr += 'm';
  return sgr;
}

std::string AnsiLocate(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

Screen& Screen::Get() {
  static Screen screen;
  return screen;
}

Screen::Screen() {
  for (auto& row : cells_) row.fill(ScreenCell{});
}

void Screen::SetOutput(ScreenOutput output) {
  Flush();
  output_ = output;
  Output() = OutputState{};
  plain_line_open_ = false;
}

void Screen::Reset() {
  Flush();
  for (auto& row : cells_) row.fill(ScreenCell{});
  row_ = 1;
  column_ = 1;
  foreground_ = 7;
  background_ = 0;
  plain_line_open_ = false;
  Output() = OutputState{};
}

void Screen::Emit(std::string_view bytes) {
  if (Resolve(output_) == ScreenOutput::kAnsi) RestoreColoursAtExit();
  HeldOutput& held = Held();
  if (bytes.size() > kHeldCapacity - held.used) SendHeld();
  if (bytes.size() > kHeldCapacity) {
    WriteOut(bytes.data(), bytes.size());
    return;
  }
  std::memcpy(held.bytes + held.used, bytes.data(), bytes.size());
  std::atomic_signal_fence(std::memory_order_seq_cst);
  held.used = held.used + bytes.size();
  if (InARun()) {
    RegisterHeldHandlers();
  } else {
    SendHeld();
  }
}

void Screen::Flush() {
  SendColour();
  SendHeld();
}

// The colour is sent with the next print, so a change with nothing printed
// after it would never reach the terminal: what another program prints
// next would come out in the colour of the last print.
void Screen::SendColour() {
  if (Resolve(output_) != ScreenOutput::kAnsi) return;
  const uint8_t attribute = Attribute();
  const bool blinking = Blinking();
  if (Output().ansi_attribute == attribute && Output().ansi_blinking == blinking) return;
  // A terminal never drawn on keeps its own colours until a colour is asked for.
  if (Output().ansi_attribute < 0 && attribute == ScreenCell{}.attribute && !blinking) return;
  Output().ansi_attribute = attribute;
  Output().ansi_blinking = blinking;
  Emit(AnsiAttribute(attribute, blinking));
}

uint8_t Screen::Attribute() const {
  return static_cast<uint8_t>(((background_ & 0x0F) * kColourCount) + (foreground_ & 0x0F));
}

bool Screen::Blinking() const {
  return foreground_ >= kBlinkingForeground && foreground_ < 2 * kBlinkingForeground;
}

void Screen::Clear() {
  const uint8_t attribute = static_cast<uint8_t>(background_ * kColourCount + (foreground_ & 0x0F));
  for (auto& row : cells_) row.fill(ScreenCell{' ', attribute, false});
  row_ = 1;
  column_ = 1;
  Output().wrap_pending = false;
  switch (Resolve(output_)) {
    case ScreenOutput::kAnsi:
      Emit(AnsiAttribute(attribute, false) + "\x1b[2J\x1b[H");
      Output().ansi_attribute = attribute;
      Output().ansi_blinking = false;
      break;
    case ScreenOutput::kPlain:
      if (plain_line_open_) Emit("\n");
      plain_line_open_ = false;
      Output().plain_row = 1;
      Output().plain_column = 1;
      break;
    default:
      break;
  }
}

void Screen::Locate(int row, int column) {
  if (row < 1) row = 1;
  if (row > kScreenRows) row = kScreenRows;
  if (column < 1) column = 1;
  if (column > kScreenColumns) column = kScreenColumns;
  row_ = row;
  column_ = column;
  Output().wrap_pending = false;
  switch (Resolve(output_)) {
    case ScreenOutput::kAnsi:
      Emit(AnsiLocate(row, column));
      break;
    case ScreenOutput::kPlain:
      // A new row, or a step back on the same one, starts a new log line;
      // a step forward is padded so the columns stay readable.
      if (plain_line_open_ && (row != Output().plain_row || column < Output().plain_column)) {
        Emit("\n");
        plain_line_open_ = false;
      }
      if (plain_line_open_ && column > Output().plain_column) {
        Emit(std::string(static_cast<size_t>(column - Output().plain_column), ' '));
        Output().plain_column = column;
      }
      break;
    default:
      break;
  }
}

void Screen::Color(int foreground) { Color(foreground, background_); }

void Screen::Color(int foreground, int background) {
  foreground_ = foreground;
  background_ = background;
}

void Screen::Print(std::string_view text, bool line_end) {
  const ScreenOutput output = Resolve(output_);
  const bool blinking = Blinking();
  const uint8_t attribute = Attribute();
  std::string ansi;
  std::string plain;
  if (output == ScreenOutput::kAnsi &&
      (Output().ansi_attribute != attribute || Output().ansi_blinking != blinking)) {
    ansi += AnsiAttribute(attribute, blinking);
    Output().ansi_attribute = attribute;
    Output().ansi_blinking = blinking;
  }
  if (output == ScreenOutput::kPlain && !plain_line_open_) {
    Output().plain_row = row_;
    Output().plain_column = column_;
    if (column_ > 1) plain.append(static_cast<size_t>(column_ - 1), ' ');
  }
  for (char c : text) {
    if (Output().wrap_pending) {
      Newline();
      if (output == ScreenOutput::kAnsi) ansi += "\r\n";
    }
    const uint8_t byte = static_cast<uint8_t>(c);
    ScreenCell& cell = cells_[static_cast<size_t>(row_ - 1)][static_cast<size_t>(column_ - 1)];
    cell.character = byte;
    cell.attribute = attribute;
    cell.blinking = blinking;
    if (output == ScreenOutput::kAnsi) ansi += kCodePage437[byte];
    if (output == ScreenOutput::kPlain) plain += kCodePage437[byte];
    if (column_ == kScreenColumns) {
      Output().wrap_pending = true;
    } else {
      ++column_;
    }
  }
  if (output == ScreenOutput::kPlain) {
    plain_line_open_ = true;
    Output().plain_column += static_cast<int>(text.size());
  }
  if (line_end) {
    Newline();
    if (output == ScreenOutput::kAnsi) ansi += "\r\n";
    if (output == ScreenOutput::kPlain) {
      plain += '\n';
      plain_line_open_ = false;
    }
  }
  if (!ansi.empty()) Emit(ansi);
  if (!plain.empty()) Emit(plain);
  if (!line_end) Flush();  // a prompt, or a status that stays on its line
}

const ScreenCell& Screen::At(int row, int column) const {
  return cells_[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
}

std::string Screen::RowText(int row) const {
  std::string text;
  for (const ScreenCell& cell : cells_[static_cast<size_t>(row - 1)]) {
    text.push_back(static_cast<char>(cell.character));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void Screen::ScrollUp() {
  for (int r = 1; r < kScreenRows; ++r) cells_[static_cast<size_t>(r - 1)] = cells_[static_cast<size_t>(r)];
  const uint8_t attribute = static_cast<uint8_t>(background_ * kColourCount + (foreground_ & 0x0F));
  cells_[kScreenRows - 1].fill(ScreenCell{' ', attribute, false});
}

void Screen::Newline() {
  Output().wrap_pending = false;
  column_ = 1;
  if (row_ == kScreenRows) {
    ScrollUp();
  } else {
    ++row_;
  }
}

}  // namespace kavro
