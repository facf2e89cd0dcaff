#include "node/collect/node_stage1.h"

#include <string>

#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/library_state.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/net_config.h"
#include "lib/gamedata/outside_command.h"
#include "node/collect/change_scan.h"
#include "node/collect/change_writer.h"
#include "node/collect/first_day.h"
#include "node/collect/nodeup1_state.h"
#include "platform/screen.h"

namespace kavro::nodeup1 {

namespace {

std::function<void(const Fault&)> CreateZeroFile(std::string_view name) {
  // Left open: the step resumed at closes channel 1 first.
  return [name](const Fault&) { CreateZeroFilledFile(name, {kCreatedAuxiliaryFileLength}); };
}

bool RestartAllowed(const Fault& fault) {
  return fault.step == kStepProcedures && State().collect_starts <= kMaxStep104Restarts;
}

void ProveFileExists(std::string_view name) {
  CloseFile(kRecordChannel);
  OpenFile(name, kRecordChannel, FileMode::kInput);
  CloseFile(kRecordChannel);
}

// Step 104: the change files from empty, the scan, and what the package needs.
void CollectAndHandOver() {
  Step(kStepCollect);
  ++State().collect_starts;
  Counts() = ChangeCounts{};
  CloseAllFiles();
  {
    StepScope procedures(kStepProcedures);
    ClearChangeFiles();
  }
  CloseAllFiles();
  {
    StepScope procedures(kStepProcedures);
    ScanForChanges();
  }
  CloseAllFiles();
  RunCommandLine(kDeleteAsdCommand);
  RunCommandLine(kDeleteArvCommand);
  if (OpenFile(kIdFile, kRecordChannel, FileMode::kOutput)) {
    WriteText(kRecordChannel, Settings().SiteId());
    CloseFile(kRecordChannel);
  }
  RunCommandLine(kCopyIdCommand);
  CloseAllFiles();
  {
    StepScope procedures(kStepProcedures);
    SaveChangeCounts();
  }
  CloseAllFiles();
  RunCommandLine(std::string(kPackCommand) + Settings().TransferDir());
  ReplaceProgram(kNextStage);
}

}  // namespace

FailureRules UnexpectedErrorHandler() {
  // AnyStep takes whatever the earlier rules leave, so it has to stay last.
  return {
      {AtStep(kStepPresenceTests), RuleOutcome::kEnd, 0,
       PrintLine(std::string(kMissingGameFilesMessage), true)},
      {AtStep(kStepSkarvani), RuleOutcome::kResume, kStepAliens, CreateZeroFile(kSkarvaniFile)},
      {AtStep(kStepAliens), RuleOutcome::kResume, kStepCollect, CreateZeroFile(kAliensFile)},
      {RestartAllowed, RuleOutcome::kResume, kStepCollect, {}},
      {AnyStep(), RuleOutcome::kEnd, 0, PrintFailure(true)},
  };
}

void CheckGameFilesPresentAndCloseAll() {
  CheckGameFilesPresent();
  // The scope opens only here, so a failure in the check keeps its own step number.
  StepScope procedures(kStepProcedures);
  CloseAllFiles();
}

void RunNodeStage1() {
  Runtime::Get().InstallRules(UnexpectedErrorHandler());
  Screen::Get().Clear();
  RunStepMachine(kStepStart, [](int from_step) {
    switch (from_step) {
      case kStepStart: {
        StepScope procedures(kStepProcedures);
        ReadGameConfig();
        ReadNetConfigFirstDay();
      }
        [[fallthrough]];
      case kStepCheckGameFiles:
        Step(kStepCheckGameFiles);
        CheckGameFilesPresentAndCloseAll();
        [[fallthrough]];
      case kStepSkarvani:
        Step(kStepSkarvani);
        ProveFileExists(kSkarvaniFile);
        [[fallthrough]];
      case kStepAliens:
        Step(kStepAliens);
        ProveFileExists(kAliensFile);
        [[fallthrough]];
      case kStepCollect:
        CollectAndHandOver();
        break;
    }
  });
}

void ResetNodeStage1() {
  Library() = LibraryState{};
  State() = Nodeup1State{};
}

}  // namespace kavro::nodeup1
