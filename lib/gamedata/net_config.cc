#include "lib/gamedata/net_config.h"

#include "lib/gamedata/files.h"

namespace kavro {

void ReadNetConfig() {
  CloseFile(kNetConfigChannel);
  OpenFile(kNetConfigFileName, kNetConfigChannel, FileMode::kInput);
  std::string dropped;
  for (int item = 1; item <= kNetConfigItemCount; ++item) {
    // One read per item; a failed read leaves its item as it was.
    ReadItem(kNetConfigChannel, item <= kNetConfigKeptItems ? Settings().Item(item) : dropped);
  }
  CloseFile(kNetConfigChannel);
}

}  // namespace kavro
