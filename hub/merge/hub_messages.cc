#include "hub/merge/hub_messages.h"

#include <cstdint>

#include "hub/merge/distribution.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/outside_command.h"
#include "platform/dos_path.h"

namespace kavro {

namespace {

int64_t LengthOf(std::string_view name) {
  OpenFile(name, kSiteFileChannel, FileMode::kBinary);
  const int64_t length = FileLength(kSiteFileChannel);
  CloseFile(kSiteFileChannel);
  return length;
}

}  // namespace

void TakeHubMessages() {
  const bool filed = HostIsDirectory(HostPath(kMessageDirectory));
  if (filed) LengthOf(kHubSiteFileName);  // creates it when nothing was filed for the hub
  RunCommandLine(kTakeHubMessagesCommand);
  if (!filed) return;
  // Empty the site file only when the copy is there, so a failed copy
  // loses nothing.
  if (LengthOf(kMessageFileName) != LengthOf(kHubSiteFileName)) return;
  OpenFile(kHubSiteFileName, kSiteFileChannel, FileMode::kOutput);
  CloseFile(kSiteFileChannel);
}

}  // namespace kavro
