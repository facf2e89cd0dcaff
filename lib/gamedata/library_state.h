// What the library keeps for the length of a run, in one place: one shared
// buffer per kind of record, the site settings, the change counters and the
// message count. Game(), Settings(), Counts() and MessageCount() are views
// of it.
//
// A program starts with all of it zero and empty; `Library() =
// LibraryState{}` makes it so again (tests run programs in-process).
#ifndef KAVRO_GAMEDATA_LIBRARY_STATE_H_
#define KAVRO_GAMEDATA_LIBRARY_STATE_H_

#include "lib/gamedata/game_files.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/net_config.h"

namespace kavro {

struct LibraryState {
  GameBuffers game;
  NetConfig settings;
  ChangeCounts counts;
  float message_count = 0;
};
LibraryState& Library();

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_LIBRARY_STATE_H_
