// HUBUP1: the hub's first stage.
#include "hub/apply/hub_stage1.h"
#include "lib/gamedata/failure.h"

int main() {
  return kavro::RunProgram({std::string(kavro::kProgramName), true, true}, kavro::HubApplyMain);
}
