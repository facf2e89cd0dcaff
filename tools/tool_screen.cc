/*
 * Ends a partly filled row first when the line won't fit; at column 1 no row is added.
 */
#include "tools/tool_screen.h"

#include "platform/screen.h"

namespace kavro {

void PrintLineAtCursor(std::string_view text) {
  Screen& screen = Screen::Get();
  const int room = kScreenColumns - screen.column() + 1;
  if (screen.column() > 1 && static_cast<int>(text.size()) > room) screen.Print("", true);
  screen.Print(text, true);
}

}  // namespace kavro
