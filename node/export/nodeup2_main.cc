// NODEUP2.OVR, the node's second stage, started by NODEUP1's hand-over:
// extracts the daily-log lines after the first sync marker, runs EXTERN,
// lists the local users, splits the messages into local and outgoing ones,
// stages what the hub needs and runs the packer.
//
//   step  what
//   150   open ZMOPENG.DAT (input) and ZMOPENG.OUT (output)
//   151   skip the log up to and including its first "~A"
//   152   copy the rest of the log into ZMOPENG.OUT
//   153   EXTERN, counts, settings, USER.OLD, the split, staging, packing
//   (the library's procedures report under 1010, 10, 11 and 21; IsLocalUser
//   under 11, 20 and 21)
#include <string>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/net_config.h"
#include "lib/gamedata/outside_command.h"
#include "node/export/exchange_files.h"
#include "node/export/log_extract.h"
#include "node/export/message_split.h"
#include "node/export/second_stage.h"
#include "node/export/staging.h"
#include "platform/screen.h"

namespace kavro {
namespace {

constexpr int kOpenLogStep = 150;
constexpr int kSkipLogStep = 151;
constexpr int kCopyLogStep = 152;
constexpr int kPackStep = 153;
constexpr int kLibraryStep = kUserListResultStep;  // nearest numbered statement before the library
constexpr int kLogChannel = 2;
constexpr int kLogOutChannel = 3;

// UnexpectedErrorHandler: first match wins; no rule looks at the code.
FailureRules UnexpectedErrorHandler() {
  return {
      {AtStep(kCheckFilesStep), RuleOutcome::kEnd, 0,
       PrintLine(std::string(kMissingGameFilesMessage), /*clear_screen=*/true)},
      {AtSteps({kOpenLogStep, kSkipLogStep, kCopyLogStep}), RuleOutcome::kResume, kPackStep, {}},
      {AnyStep(), RuleOutcome::kEnd, 0, PrintFailure(/*clear_screen=*/false)},
  };
}

bool ReadWholeLine(int channel, std::string& line) { return ReadLine(channel, line); }

void ReadCountsSettingsAndUsers() {
  ReadCountsSettingsAndMessageCount(kLibraryStep);
  {
    StepScope library(kLibraryStep);
    WriteUserOld();
  }
  CloseAllFiles();
}

void PackForHub() {
  CloseAllFiles();
  RunCommandLine("EXTERN");
  CloseAllFiles();
  ReadCountsSettingsAndUsers();
  const float limit = MessageCount();
  OpenSplitFiles();
  SplitMessages(limit);
  CloseAllFiles();
  RunCommandList(kNodeStagingCommands);
  RunCommandLine(PackCommandLine(Settings().TransferDir()));
}

void NodePackMain() {
  Runtime::Get().InstallRules(UnexpectedErrorHandler());
  Screen::Get().Clear();
  RunStepMachine(kOpenLogStep, [](int from_step) {
    switch (from_step) {
      case kOpenLogStep:
        Step(kOpenLogStep);
        CloseAllFiles();
        OpenFile(kDailyLogFileName, kLogChannel, FileMode::kInput);
        OpenFile(kNewLogLinesFileName, kLogOutChannel, FileMode::kOutput);
        [[fallthrough]];
      case kSkipLogStep:
        Step(kSkipLogStep);
        SkipThroughFirstMarker(kLogChannel, ReadWholeLine);
        [[fallthrough]];
      case kCopyLogStep:
        Step(kCopyLogStep);
        CopyRemainingLines(kLogChannel, kLogOutChannel, ReadWholeLine);
        [[fallthrough]];
      case kPackStep:
        Step(kPackStep);
        PackForHub();
        break;
    }
  });
  EndRun();
}

}  // namespace
}  // namespace kavro

int main() { return kavro::RunProgram({"NODEUP2", true}, kavro::NodePackMain); }
