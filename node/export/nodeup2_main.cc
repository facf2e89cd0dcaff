// NODEUP2.OVR, the node's second stage, started by NODEUP1's hand-over:
// extracts the daily-log lines after the first sync marker into ZMOPENG.OUT,
// runs EXTERN, lists the local users, splits the messages into local and
// outgoing ones, stages what the hub needs (the local messages becoming the
// node's ZMSMF.DAT) and runs the packer. Steps and failure rules: lib/gamedata/node_pack.h.
#include "lib/gamedata/exchange_files.h"
#include "lib/gamedata/failure.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/node_pack.h"
#include "node/export/staging.h"

namespace kavro::nodeup2 {
namespace {

const NodePackBuild kCurrentBuild = {
    .new_lines_file = kNewLogLinesFileName,
    .read_log = ReadLine,
    .staging_commands = kNodeStagingCommands,
    .after_staging = CutToLocalMessages,
};

}  // namespace
}  // namespace kavro::nodeup2

int main() {
  return kavro::RunProgram({"NODEUP2", true}, [] { kavro::NodePackMain(kavro::nodeup2::kCurrentBuild); });
}
