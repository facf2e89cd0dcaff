#include "hub/merge/log_merge.h"

#include <string>

#include "lib/gamedata/files.h"
#include "node/export/exchange_files.h"

namespace kavro {

void CopyLinesWithoutMarkers(int in_channel, int out_channel) {
  std::string line;
  for (;;) {
    if (!ReadLine(in_channel, line)) return;
    if (line != kSyncMarker) WriteText(out_channel, line);
  }
}

}  // namespace kavro
