// NODEUP1: the node's first stage.
#include "lib/gamedata/failure.h"
#include "node/collect/node_stage1.h"

int main() {
  return kavro::RunProgram({std::string(kavro::nodeup1::kProgramName), true}, kavro::nodeup1::RunNodeStage1);
}
