// NODEUP3, the node's third stage, started from outside once the hub's reply
// has arrived: has the reply unpacked, puts the messages it brings in front
// of the node's message file, takes the six baselines the next exchange is
// measured against and runs FIX.EXE. No failure rules: any failure ends the
// run with the report of an unhandled failure.
#include <string>

#include "lib/gamedata/failure.h"
#include "lib/gamedata/net_config.h"
#include "lib/gamedata/outside_command.h"
#include "node/intake/intake_commands.h"
#include "platform/screen.h"

namespace kavro::nodeup3 {
namespace {

// The settings reader: 31 items of KAVRO.NFO, of which TransferDir is used.
void LoadNfoSettings() { ReadNetConfig(); }

void RunNodeStage3() {
  LoadNfoSettings();
  RunCommandLine(UnpackReplyCommandLine(Settings().TransferDir()));
  for (std::string_view line : kRebuildMessagesCommands) RunCommandLine(line);
  for (std::string_view line : kBaselineCommands) RunCommandLine(line);
  Screen::Get().Clear();
  RunCommandLine("FIX.EXE");
  EndRun();
}

}  // namespace
}  // namespace kavro::nodeup3

int main() {
  return kavro::RunProgram({"NODEUP3", /*has_step_table=*/false}, kavro::nodeup3::RunNodeStage3);
}
