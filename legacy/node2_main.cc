// NODEUP2.OVR, older build 2: the node's second stage that keeps the .OUT
// files after staging them (older_node_builds.h).
#include "lib/gamedata/failure.h"
#include "legacy/older_node_builds.h"

int main() {
  return kavro::RunProgram({"NODEUP2", true}, [] { kavro::NodePackMain(kavro::legacy::kOlderNodeBuild2); });
}
