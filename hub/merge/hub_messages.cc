#include "hub/merge/hub_messages.h"

#include <string>

#include "lib/gamedata/files.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/outside_command.h"
#include "lib/gamedata/site_files.h"
#include "platform/dos_path.h"

namespace kavro::hubup2 {

namespace {

// The second file of a comparison; no other is open then.
constexpr int kCompareChannel = 4;
constexpr size_t kCompareChunk = size_t{64} << 10;

// True when both files hold the same bytes (a missing file is created
// empty), read a chunk at a time: neither is held in memory whole.
bool SameBytes(std::string_view a, std::string_view b) {
  OpenFile(a, kSiteFileChannel, FileMode::kBinary);
  OpenFile(b, kCompareChannel, FileMode::kBinary);
  bool same = FileLength(kSiteFileChannel) == FileLength(kCompareChannel);
  std::string chunk_a, chunk_b;
  while (same) {
    ReadBytes(kSiteFileChannel, kCompareChunk, chunk_a);
    ReadBytes(kCompareChannel, kCompareChunk, chunk_b);
    same = chunk_a == chunk_b;
    if (chunk_a.empty()) break;
  }
  CloseFile(kSiteFileChannel);
  CloseFile(kCompareChannel);
  return same;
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
  if (!SameBytes(kMessageFileName, kHubSiteFileName)) return;
  OpenFile(kHubSiteFileName, kSiteFileChannel, FileMode::kOutput);
  CloseFile(kSiteFileChannel);
}

}  // namespace kavro::hubup2
