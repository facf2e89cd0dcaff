// The two older builds of the node's second stage. They run the steps and
// failure rules every build of NODEUP2 shares (lib/gamedata/node_pack.h)
// and differ from the current build in:
//
//   ZMOPENG.OLD   the log's pieces after its first sync marker, read by text
//                 items (a line "b, c" gives the two lines b and c), one CR LF
//                 line each; the older hub build reads it
//   ZMSMF.in      the local messages, left under that name: ZMSMF.DAT is not
//                 replaced, so it keeps every message
//   staging       the outgoing messages and whatever ZMOPENG.OUT is there
//                 (these builds do not write it); no NEWUSER.IO; build 1 then
//                 deletes every .OUT file, build 2 keeps them
#ifndef KAVRO_LEGACY_OLDER_NODE_BUILDS_H_
#define KAVRO_LEGACY_OLDER_NODE_BUILDS_H_

#include <string_view>

#include "legacy/older_exchange_files.h"
#include "lib/gamedata/files.h"
#include "lib/gamedata/node_pack.h"

namespace kavro::legacy {

inline constexpr std::string_view kBuild1StagingCommands[] = {
    "ECHO Y | copy ZMSMF.OUT KAVRO.TMP",
    "ECHO Y | copy ZMOPENG.OUT KAVRO.TMP",
    "DEL *.OUT",
};
inline constexpr std::string_view kBuild2StagingCommands[] = {
    "ECHO Y | copy ZMSMF.OUT KAVRO.TMP",
    "ECHO Y | copy ZMOPENG.OUT KAVRO.TMP",
};

inline const NodePackBuild kOlderNodeBuild1 = {
    .new_lines_file = kOlderLogLinesFileName,
    .read_log = ReadItem,
    .staging_commands = kBuild1StagingCommands,
};
inline const NodePackBuild kOlderNodeBuild2 = {
    .new_lines_file = kOlderLogLinesFileName,
    .read_log = ReadItem,
    .staging_commands = kBuild2StagingCommands,
};

}  // namespace kavro::legacy

#endif  // KAVRO_LEGACY_OLDER_NODE_BUILDS_H_
