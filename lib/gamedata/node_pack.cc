#include "lib/gamedata/node_pack.h"

#include <string>

#include "lib/gamedata/exchange_files.h"
#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/message_split.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/net_config.h"
#include "lib/gamedata/outside_command.h"
#include "lib/gamedata/second_stage.h"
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

void PackForHub(const NodePackBuild& build) {
  CloseAllFiles();
  RunCommandLine("EXTERN");
  CloseAllFiles();
  ReadCountsSettingsAndUsers(kLibraryStep);
  const float limit = MessageCount();
  OpenSplitFiles();
  SplitMessages(limit);
  CloseAllFiles();
  RunCommandList(build.staging_commands);
  if (build.after_staging != nullptr) build.after_staging();
  RunCommandLine(PackCommandLine(Settings().TransferDir()));
}

}  // namespace

void NodePackMain(const NodePackBuild& build) {
  Runtime::Get().InstallRules(UnexpectedErrorHandler());
  Screen::Get().Clear();
  RunStepMachine(kOpenLogStep, [&build](int from_step) {
    switch (from_step) {
      case kOpenLogStep:
        Step(kOpenLogStep);
        CloseAllFiles();
        OpenFile(kDailyLogFileName, kLogChannel, FileMode::kInput);
        OpenFile(build.new_lines_file, kLogOutChannel, FileMode::kOutput);
        [[fallthrough]];
      case kSkipLogStep:
        Step(kSkipLogStep);
        SkipThroughFirstMarker(kLogChannel, build.read_log);
        [[fallthrough]];
      case kCopyLogStep:
        Step(kCopyLogStep);
        CopyRemainingLines(kLogChannel, kLogOutChannel, build.read_log);
        [[fallthrough]];
      case kPackStep:
        Step(kPackStep);
        PackForHub(build);
        break;
    }
  });
  EndRun();
}

}  // namespace kavro
