// HUBUP2.OVR, the older build of the hub's second stage, started by HUBUP1's
// hand-over: merges the hub's daily log with the node's lines from
// ZMOPENG.OLD (no marker appended), lists the hub's local users in USER.OLD
// and files every message of ZMSMF.DAT, as a six-piece entry, under its
// recipient's home site. It joins no message files, takes no new message
// file for the hub and runs no outside command after the log copy.
//
//   step  what
//   150   open ZMOPENG.DAT (input) and ZMOPENG.BAD (output)
//   151   the hub's log lines, markers left out
//   152   open ZMOPENG.OLD
//   153   the node's new lines, markers left out
//   154   the merged log replaces ZMOPENG.DAT; counts, settings, USER.OLD;
//         every message filed, to the end of the run
//   (CountMessageRecords reports under 1010, 10 and 11; ReadGameConfig,
//   ReadNetConfig, WriteUserOld and ReadUserIO under 11)
#include <string>

#include "legacy/older_exchange_files.h"
#include "legacy/site_entries.h"
#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/log_merge.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/second_stage.h"
#include "lib/gamedata/site_files.h"
#include "outside/checkpoint.h"
#include "platform/screen.h"

namespace kavro::legacy {
namespace {

constexpr int kLibraryStep = kUserIOStep;

// UnexpectedErrorHandler: first match wins; no rule looks at the code.
FailureRules UnexpectedErrorHandler() {
  return {
      {AtStep(kCheckFilesStep), RuleOutcome::kEnd, 0,
       PrintLine(std::string(kMissingGameFilesMessage), /*clear_screen=*/true)},
      {AtSteps({kOpenHubLogStep, kHubLinesStep}), RuleOutcome::kResume, kOpenNodeLinesStep, {}},
      {AtSteps({kOpenNodeLinesStep, kNodeLinesStep}), RuleOutcome::kResume, kReplaceLogStep, {}},
      {AnyStep(), RuleOutcome::kEnd, 0, PrintFailure(/*clear_screen=*/false)},
  };
}

// The rest of step 154, after the log copy.
void FileMessages() {
  CloseAllFiles();
  ReadCountsSettingsAndUsers(kLibraryStep);
  OpenFile(kMessageFileName, kMergedMessagesChannel, FileMode::kRandom, kMessageRecordLength);
  FileSiteEntries(MessageCount());
  CloseAllFiles();
}

// This build packs no reply, so its own end keeps what the run did: the
// package is noted as applied and the hub run's checkpoint goes
// (outside/checkpoint.h), unless a write was lost on the way.
void KeepTheRun() {
  FlushFiles();
  if (CommitHubRunWithoutReply() == HubRunEnd::kWriteLost) {
    Screen::Get().Print("A write failed during this run: nothing of it is kept.");
    Screen::Get().Print("Make room on the disk and run HUBUP1 again.");
  }
}

void OlderHubMergeMain() {
  Runtime::Get().InstallRules(UnexpectedErrorHandler());
  Screen::Get().Clear();
  Screen::Get().Print("Updateing Daily Logs");
  RunStepMachine(kOpenHubLogStep, [](int from_step) {
    MergeDailyLogs(from_step, kOlderLogLinesFileName);
    FileMessages();
  });
  KeepTheRun();
  EndRun();
}

}  // namespace
}  // namespace kavro::legacy

int main() { return kavro::RunProgram({"HUBUP2", true}, kavro::legacy::OlderHubMergeMain); }
