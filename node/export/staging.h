// What the current build stages for the hub, and the cut that follows it.
#ifndef KAVRO_NODE_EXPORT_STAGING_H_
#define KAVRO_NODE_EXPORT_STAGING_H_

#include <string_view>

namespace kavro::nodeup2 {

// The current build's staging: the new players, the outgoing messages and
// the new log lines go into KAVRO.TMP; then the cut: the local messages
// become the node's message file.
inline constexpr std::string_view kNodeStagingCommands[] = {
    "ECHO Y | copy NEWUSER.IO KAVRO.TMP",
    "ECHO Y | copy ZMSMF.OUT KAVRO.TMP",
    "ECHO Y | copy ZMOPENG.OUT KAVRO.TMP",
};
inline constexpr std::string_view kNodeCutCommands[] = {
    "DEL ZMSMF.DAT",
    "REN ZMSMF.IN ZMSMF.DAT",
};

// The outgoing letters and new players leave the game's files only when
// this run has lost no write and everything the hub needs stands staged
// whole; the marker that says so (lib/gamedata/run_journal.h) is then
// written, so that an interrupted cut is finished by the next command that
// packs or takes in (outside/node_cut.h). False, with nothing written, when
// the cut must not happen.
bool MarkStagedForCut();

// The cut, once the staging commands have run: marked, then made. When it
// must not happen the run says so and ends, with nothing packed.
void CutToLocalMessages();

}  // namespace kavro::nodeup2

#endif  // KAVRO_NODE_EXPORT_STAGING_H_
