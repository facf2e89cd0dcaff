// HUBUP2.OVR, the hub's second stage, started by HUBUP1's hand-over: merges
// the daily logs, puts the node's outgoing messages in front of the hub's,
// files every message under its recipient's home site, takes the hub's own
// messages as its new message file, packs the reply and runs FIX.EXE.
//
//   step  what
//   150   open ZMOPENG.DAT (input) and ZMOPENG.BAD (output)
//   151   the hub's log lines, markers left out
//   152   open ZMOPENG.OUT
//   153   the node's new lines, markers left out
//   154   the merged log replaces ZMOPENG.DAT
//   155   one marker appended; the message join; counts and settings; each
//         message read and its home site looked up
//   180   one message appended to its site file
//   181   the next message; after the last: the hub's messages, the reply,
//         FIX.EXE
//   (CountMessageRecords reports under 1010, 10 and 11; ReadGameConfig,
//   ReadNetConfig and ReadUserIO under 11)
#include <string>

#include "hub/merge/distribution.h"
#include "hub/merge/hub_messages.h"
#include "lib/gamedata/exchange_files.h"
#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/log_merge.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/net_config.h"
#include "lib/gamedata/number_text.h"
#include "lib/gamedata/outside_command.h"
#include "lib/gamedata/second_stage.h"
#include "lib/gamedata/site_files.h"
#include "platform/screen.h"

namespace kavro::hubup2 {
namespace {

constexpr int kLibraryStep = kUserIOStep;
constexpr int kMarkerChannel = 3;

constexpr std::string_view kMessageCommands[] = {
    "COPY ZMSMF.OUT /B + ZMSMF.DAT ZMSMF.BAD >NUL",
    "ECHO Y | COPY ZMSMF.BAD /B ZMSMF.DAT >NUL",
    "ECHO Y | COPY ZMSMF.DAT /B ZMSMF.RLL >NUL",
};
constexpr std::string_view kReplySuffix = " HOST";

// UnexpectedErrorHandler: first match wins.
FailureRules UnexpectedErrorHandler() {
  return {
      {[](const Fault& f) { return f.code == kBadRecordNumber && f.step == kLibraryStep; },
       RuleOutcome::kSkip, 0, {}},
      {AtStep(kCheckFilesStep), RuleOutcome::kEnd, 0,
       PrintLine(std::string(kMissingGameFilesMessage), /*clear_screen=*/true)},
      {AtSteps({kOpenHubLogStep, kHubLinesStep}), RuleOutcome::kResume, kOpenNodeLinesStep, {}},
      {AtSteps({kOpenNodeLinesStep, kNodeLinesStep}), RuleOutcome::kResume, kReplaceLogStep, {}},
      {AtStep(kFileMessageStep), RuleOutcome::kResume, kNextMessageStep, {}},
      {AnyStep(), RuleOutcome::kEnd, 0, PrintFailure(/*clear_screen=*/false)},
  };
}

void AppendMarker() {
  OpenFile(kDailyLogFileName, kMarkerChannel, FileMode::kAppend);
  WriteText(kMarkerChannel, kSyncMarker);
  CloseFile(kMarkerChannel);
}

void ReadCountsAndSettings() {
  CloseAllFiles();
  ReadCountsSettingsAndMessageCount(kLibraryStep);
  CloseAllFiles();
}

void PackReply() {
  CloseAllFiles();
  TakeHubMessages();
  RunCommandLine(PackCommandLine(Settings().TransferDir(), kReplySuffix));
  RunCommandLine("FIX.EXE");
}

void HubMergeMain() {
  Runtime::Get().InstallRules(UnexpectedErrorHandler());
  Screen::Get().Clear();
  Screen::Get().Print("Updateing Daily Logs");
  Distribution distribution;
  RunStepMachine(kOpenHubLogStep, [&distribution](int from_step) {
    switch (from_step) {
      case kOpenHubLogStep:
      case kHubLinesStep:
      case kOpenNodeLinesStep:
      case kNodeLinesStep:
      case kReplaceLogStep:
        MergeDailyLogs(from_step, kNewLogLinesFileName);
        [[fallthrough]];
      case kReadMessageStep:
        Step(kReadMessageStep);
        AppendMarker();
        Screen::Get().Print("Finding messages");
        RunCommandList(kMessageCommands);
        ReadCountsAndSettings();
        OpenFile(kMessageFileName, kMergedMessagesChannel, FileMode::kRandom,
                 kMessageRecordLength);
        OpenFile(kRawMessagesFileName, kRawMessagesChannel, FileMode::kBinary);
        Screen::Get().Print(SingleItem(MessageCount()));
        distribution.limit = MessageCount();
        distribution.index = 1;
        DistributeMessages(distribution, /*advance=*/false);
        PackReply();
        break;
      case kNextMessageStep:
        DistributeMessages(distribution, /*advance=*/true);
        PackReply();
        break;
    }
  });
  EndRun();
}

}  // namespace
}  // namespace kavro::hubup2

// Every statement of this build is in its step table: those before step 150
// report as line 0.
int main() {
  return kavro::RunProgram({"HUBUP2", /*has_step_table=*/true, /*lists_step_zero=*/true},
                           kavro::hubup2::HubMergeMain);
}
