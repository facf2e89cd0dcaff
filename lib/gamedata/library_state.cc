#include "lib/gamedata/library_state.h"

namespace kavro {

namespace {
// At namespace scope, not inside a function: nothing checks for a first use
// on every record access through Game(). No other object's initialisation
// uses it.
LibraryState library;
}  // namespace

LibraryState& Library() { return library; }

GameBuffers& Game() { return library.game; }
NetConfig& Settings() { return library.settings; }
ChangeCounts& Counts() { return library.counts; }
float& MessageCount() { return library.message_count; }

}  // namespace kavro
