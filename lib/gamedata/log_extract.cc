#include "lib/gamedata/log_extract.h"

#include "lib/gamedata/files.h"
#include "lib/gamedata/exchange_files.h"

namespace kavro {

void SkipThroughFirstMarker(int log_channel, LogReader read) {
  std::string line;
  do {
    if (!read(log_channel, line)) return;
  } while (line != kSyncMarker);
}

void CopyRemainingLines(int log_channel, int out_channel, LogReader read) {
  std::string line;
  for (;;) {
    if (!read(log_channel, line)) return;
    WriteText(out_channel, line);
  }
}

}  // namespace kavro
