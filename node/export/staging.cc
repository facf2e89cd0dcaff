#include "node/export/staging.h"

#include <string>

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
// What the staging copies into KAVRO.TMP; each staged copy must be whole.
constexpr std::string_view kStagedFiles[] = {"NEWUSER.IO", "ZMSMF.OUT", "ZMOPENG.OUT"};
constexpr std::string_view kStagingDir = "KAVRO.TMP\\";

bool StagedWhole(std::string_view name) {
  const int64_t length = HostFileLength(HostPath(name));
  return length < 0 || HostFileLength(HostPath(std::string(kStagingDir) + std::string(name))) == length;
}

}  // namespace

bool MarkStagedForCut() {
  if (!HostIsFile(HostPath(kPackIntactMarker))) return false;
  for (std::string_view name : kStagedFiles) {
    if (!StagedWhole(name)) return false;
  }
  // The staged copies reach the disk before the marker that lets the cut go on.
  for (std::string_view name : kStagedFiles) {
    const std::string staged = HostPath(std::string(kStagingDir) + std::string(name));
    if (HostFileLength(staged) > 0 && env::SyncFileData(staged) != 0) return false;
  }
  if (!OpenFile(kCutMarker, kMarkerChannel, FileMode::kOutput)) return false;
  CloseFile(kMarkerChannel);
  return true;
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
