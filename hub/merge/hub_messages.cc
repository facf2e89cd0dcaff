#include "hub/merge/hub_messages.h"

#include <string>

#include "hub/merge/distribution.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/outside_command.h"
#include "platform/dos_path.h"

namespace kavro {

namespace {

// The whole file's bytes (a missing file is created empty).
std::string BytesOf(std::string_view name) {
  OpenFile(name, kSiteFileChannel, FileMode::kBinary);
  std::string bytes;
  ReadBytes(kSiteFileChannel, static_cast<size_t>(FileLength(kSiteFileChannel)), bytes);
  CloseFile(kSiteFileChannel);
  return bytes;
}

}  // namespace

void TakeHubMessages() {
  const bool filed = HostIsDirectory(HostPath(kMessageDirectory));
  if (filed) {  // creates it when nothing was filed for the hub
    OpenFile(kHubSiteFileName, kSiteFileChannel, FileMode::kBinary);
    CloseFile(kSiteFileChannel);
  }
  RunCommandLine(kTakeHubMessagesCommand);
  if (!filed) return;
  // Empty the site file only when the copy is there, so a failed copy
  // loses nothing.
  if (BytesOf(kMessageFileName) != BytesOf(kHubSiteFileName)) return;
  OpenFile(kHubSiteFileName, kSiteFileChannel, FileMode::kOutput);
  CloseFile(kSiteFileChannel);
}

}  // namespace kavro
