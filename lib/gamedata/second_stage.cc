#include "lib/gamedata/second_stage.h"

#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/game_files.h"
#include "lib/gamedata/messages.h"
#include "lib/gamedata/net_config.h"

namespace kavro {

void ReadCountsSettingsAndMessageCount(int library_step) {
  {
    StepScope library(library_step);
    ReadGameConfig();
  }
  CloseAllFiles();
  {
    StepScope library(library_step);
    ReadNetConfig();
  }
  CloseAllFiles();
  CountMessageRecords();
}

void ReadCountsSettingsAndUsers(int library_step) {
  ReadCountsSettingsAndMessageCount(library_step);
  {
    StepScope library(library_step);
    WriteUserOld();
  }
  CloseAllFiles();
}

}  // namespace kavro
