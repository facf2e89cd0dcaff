// HUBUP1: the hub's first stage.
#include "hub/apply/hub_stage1.h"
#include "lib/gamedata/failure.h"

int main() {
  return kavro::RunProgram({std::string(kavro::hubup1::kProgramName), true, true}, kavro::hubup1::HubApplyMain);
}
