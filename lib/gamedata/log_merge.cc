#include "lib/gamedata/log_merge.h"

#include <string>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/outside_command.h"
#include "lib/gamedata/exchange_files.h"

namespace kavro {
namespace {

constexpr int kLogInChannel = 2;
constexpr int kLogOutChannel = 3;

}  // namespace

void CopyLinesWithoutMarkers(int in_channel, int out_channel) {
  std::string line;
  for (;;) {
    if (!ReadLine(in_channel, line)) return;
    if (line != kSyncMarker) WriteText(out_channel, line);
  }
}

void MergeDailyLogs(int from_step, std::string_view node_lines_file) {
  switch (from_step) {
    case kOpenHubLogStep:
      Step(kOpenHubLogStep);
      CloseAllFiles();
      OpenFile(kDailyLogFileName, kLogInChannel, FileMode::kInput);
      OpenFile(kMergedLogFileName, kLogOutChannel, FileMode::kOutput);
      [[fallthrough]];
    case kHubLinesStep:
      Step(kHubLinesStep);
      CopyLinesWithoutMarkers(kLogInChannel, kLogOutChannel);
      [[fallthrough]];
    case kOpenNodeLinesStep:
      Step(kOpenNodeLinesStep);
      CloseFile(kLogInChannel);
      // Without the hub's own log the merged file was never opened; open
      // it here so that the node's lines are kept.
      if (!ChannelIsOpen(kLogOutChannel)) {
        OpenFile(kMergedLogFileName, kLogOutChannel, FileMode::kOutput);
      }
      OpenFile(node_lines_file, kLogInChannel, FileMode::kInput);
      [[fallthrough]];
    case kNodeLinesStep:
      Step(kNodeLinesStep);
      CopyLinesWithoutMarkers(kLogInChannel, kLogOutChannel);
      [[fallthrough]];
    case kReplaceLogStep:
      Step(kReplaceLogStep);
      CloseAllFiles();
      RunCommandLine(kReplaceLogCommand);
      break;
  }
}

}  // namespace kavro
