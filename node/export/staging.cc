#include "node/export/staging.h"

#include <string>
#include <vector>

#include "lib/gamedata/exchange_files.h"
#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/outside_command.h"
#include "lib/gamedata/run_journal.h"
#include "platform/dos_path.h"
#include "platform/env.h"
#include "platform/screen.h"

namespace kavro::nodeup2 {

namespace {

constexpr std::string_view kNotStagedMessage =
    "Not everything for the hub could be staged in KAVRO.TMP: nothing was packed.";
constexpr std::string_view kRunAgainMessage = "Make room on the disk and run NODEUP1 again.";
constexpr int kMarkerChannel = 1;

std::string StagedPath(std::string_view name) { return HostPath(StagedFileName(name)); }

// A file the staging copies into KAVRO.TMP stands there whole (or is not
// in the game directory at all).
bool StagedWhole(std::string_view name) {
  const int64_t length = HostFileLength(HostPath(name));
  return length < 0 || HostFileLength(StagedPath(name)) == length;
}

}  // namespace

bool MarkStagedForCut() {
  if (!HostIsFile(HostPath(kPackIntactMarker))) return false;
  for (std::string_view name : kSecondStageStagedFiles) {
    if (!StagedWhole(name)) return false;
  }
  // The staged copies, their names and the local letters that become the
  // message file reach the disk before the marker that lets the cut go on,
  // and the marker before the cut.
  std::vector<std::string> kept;
  for (std::string_view name : kSecondStageStagedFiles) {
    if (HostFileLength(StagedPath(name)) > 0) kept.push_back(StagedPath(name));
  }
  if (HostFileLength(HostPath(kLocalMessagesFileName)) > 0) kept.push_back(HostPath(kLocalMessagesFileName));
  if (env::SyncFilesData(kept) != 0 || env::SyncDirectory(HostPath(kStagingDirName)) != 0) return false;
  if (!OpenFile(kCutMarker, kMarkerChannel, FileMode::kOutput)) return false;
  CloseFile(kMarkerChannel);
  return env::SyncDirectory(HostPath(kJournalDir)) == 0;
}

void CutToLocalMessages() {
  if (!MarkStagedForCut()) {
    Screen::Get().Print(std::string(kNotStagedMessage));
    Screen::Get().Print(std::string(kRunAgainMessage));
    EndRun();
  }
  RunCommandList(kNodeCutCommands);
}

}  // namespace kavro::nodeup2
