// NODEUP2.OVR, older build 1: the node's second stage that deletes the .OUT
// files once they are staged (older_node_builds.h).
#include "lib/gamedata/failure.h"
#include "legacy/older_node_builds.h"

int main() {
  return kavro::RunProgram({"NODEUP2", true}, [] { kavro::NodePackMain(kavro::legacy::kOlderNodeBuild1); });
}
