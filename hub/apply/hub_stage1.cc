#include "hub/apply/hub_stage1.h"

#include <string>

#include "hub/apply/admission.h"
#include "hub/apply/apply_change_file.h"
#include "hub/apply/free_slots.h"
#include "hub/apply/hubup1_state.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/library_state.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/net_config.h"
#include "lib/gamedata/outside_command.h"
#include "platform/clock.h"
#include "platform/screen.h"

namespace kavro::hubup1 {

namespace {

// The handler keeps only a view of the name, so the characters must outlive the installed rules.
// Closing the record channel afterwards leaves it free for the step that resumes.
template <size_t... kPieces>
std::function<void(const Fault&)> CreateZeroFile(std::string_view name) {
  return [name](const Fault&) {
    CreateZeroFilledFile(name, {kPieces...});
    CloseFile(kRecordChannel);
  };
}

bool InAdmission(const Fault&) { return State().stage_flag == kStageAdmission; }

bool MissingInSettingsOrReads(const Fault& fault) {
  return fault.step == kStepRecordReads &&
         (fault.code == kFileNotFound || fault.code == kBadFileNameOrNumber);
}

void ClearScreen(const Fault&) { Screen::Get().Clear(); }

// Returns nothing: a missing file fails the open, and the rule for the current step creates it and
// resumes at the following step.
void ProveFileExists(std::string_view name) {
  OpenFile(name, kRecordChannel, FileMode::kInput);
  CloseFile(kRecordChannel);
}

// Step 425: the new-game marker stays only on the day it names.
void TestNewGameMarker() {
  CloseFile(kNewGameChannel);
  OpenFile(kNewGameFile, kNewGameChannel, FileMode::kInput);
  std::string first_item;
  // With no marker file the open above has already failed, and the rule for this step resumes at
  // kStepPresence, so neither the comparison nor the delete runs.
  ReadItem(kNewGameChannel, first_item);
  CloseFile(kNewGameChannel);
  if (first_item != DateText()) DeleteFiles(kNewGameFile);
}

void ApplyNamed(std::string_view name) {
  std::string file_name(name);
  ApplyChangeFile(file_name);
}

}  // namespace

FailureRules UnexpectedErrorHandler() {
  return {
      {AtStep(kStepNewGame), RuleOutcome::kResume, kStepPresence, {}},
      {AtStep(kStepMissingFiles), RuleOutcome::kEnd, 0,
       PrintLine(std::string(kMissingGameFilesMessage), true)},
      {AtStep(kStepSkarvani), RuleOutcome::kResume, kStepAliens,
       CreateZeroFile<kCreatedAuxiliaryFileLength>(kSkarvaniFile)},
      {AtStep(kStepAliens), RuleOutcome::kResume, kStepUserIO,
       CreateZeroFile<kCreatedAuxiliaryFileLength>(kAliensFile)},
      {AtStep(kStepUserIO), RuleOutcome::kResume, kStepUnpack,
       CreateZeroFile<kUserIOFirstPiece, kUserIOSecondPiece>(kUserIOCreateName)},
      {InAdmission, RuleOutcome::kResume, kStepHandOver, [](const Fault&) { State().stage_flag = 0; }},
      {MissingInSettingsOrReads, RuleOutcome::kSkip, 0, ClearScreen},
      {AnyStep(), RuleOutcome::kEnd, 0, PrintFailure(true)},
  };
}

void HubApplyMain() {
  Runtime::Get().InstallRules(UnexpectedErrorHandler());
  Screen::Get().Clear();
  // A resume calls the lambda again with the target step, and the fallthroughs carry on from
  // there. For example, a failed open at kStepSkarvani creates the file, re-enters at kStepAliens
  // and continues down to the hand-over.
  RunStepMachine(kStepStart, [](int from_step) {
    switch (from_step) {
      // The braces end the settings scope before the next step number is set.
      case kStepStart: {
        StepScope settings(kStepSettings);
        ReadGameConfig();
        ReadNetConfig();
      }
        [[fallthrough]];
      case kStepNewGame:
        Step(kStepNewGame);
        TestNewGameMarker();
        [[fallthrough]];
      // Does no work of its own, but must remain as the place where a failed marker test resumes.
      case kStepPresence:
        Step(kStepPresence);
        [[fallthrough]];
      case kStepCheckFiles:
        Step(kStepCheckFiles);
        CheckGameFilesPresent();
        [[fallthrough]];
      case kStepSkarvani:
        Step(kStepSkarvani);
        ProveFileExists(kSkarvaniFile);
        [[fallthrough]];
      case kStepAliens:
        Step(kStepAliens);
        ProveFileExists(kAliensFile);
        [[fallthrough]];
      case kStepUserIO:
        Step(kStepUserIO);
        ProveFileExists(kUserIOCheckName);
        [[fallthrough]];
      case kStepUnpack:
        Step(kStepUnpack);
        RunCommandLine(std::string(kUnpackCommand) + Settings().TransferDir());
        // Lists and counts are both prepared before the first change file is applied.
        ScanUnusedRecords();
        LoadChangeCounts();
        Screen::Get().Print("BAMN", true);
        [[fallthrough]];
      case kStepSectors:
        Step(kStepSectors);
        ApplyNamed(kSectorChangeFile);
        [[fallthrough]];
      case kStepPorts:
        Step(kStepPorts);
        Screen::Get().Print("TEST", true);
        ApplyNamed(kPortChangeFile);
        [[fallthrough]];
      case kStepPlanets:
        Step(kStepPlanets);
        ApplyNamed(kPlanetChangeFile);
        [[fallthrough]];
      case kStepCorps:
        Step(kStepCorps);
        ApplyNamed(kCorpChangeFile);
        [[fallthrough]];
      case kStepUsers:
        Step(kStepUsers);
        ApplyNamed(kUserChangeFile);
        [[fallthrough]];
      case kStepShips:
        Step(kStepShips);
        ApplyNamed(kShipChangeFile);
        [[fallthrough]];
      case kStepAdmit:
        Step(kStepAdmit);
        Screen::Get().Print("YO", true);
        AdmitNewUsers();
        [[fallthrough]];
      // Also reached when admission fails; that rule clears the stage flag first, so a failure
      // here is not taken for another admission failure and resumed at this same step.
      case kStepHandOver:
        Step(kStepHandOver);
        CloseAllFiles();
        ReplaceProgram(kNextStage);
        break;
    }
  });
}

void ResetHubStage1() {
  Library() = LibraryState{};
  State() = Hubup1State{};
}

}  // namespace kavro::hubup1
