// What the two scheduling utilities share: printing at the cursor the way
// their screens expect, and the pause between two passes of a wait loop.
#ifndef KAVRO_TOOLS_TOOL_SCREEN_H_
#define KAVRO_TOOLS_TOOL_SCREEN_H_

#include <string_view>

namespace kavro {

// The old loops ran flat out; these wait this long between passes, which
// keeps the clock redrawn and the end within a moment of its time without
// burning a processor.
constexpr int kPassPauseMs = 50;

// Prints `text` as a line at the cursor; a text that does not fit into the
// rest of the cursor's row starts at the beginning of the next row.
void PrintLineAtCursor(std::string_view text);

}  // namespace kavro

#endif  // KAVRO_TOOLS_TOOL_SCREEN_H_
