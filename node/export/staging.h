// Staging what the hub needs and running the packer.
#ifndef KAVRO_NODE_EXPORT_STAGING_H_
#define KAVRO_NODE_EXPORT_STAGING_H_

#include <span>
#include <string>
#include <string>
#include <string_view>

namespace kavro {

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

// Runs each line through the command interpreter, in order.
void RunCommandList(std::span<const std::string_view> lines);

// "COMPRESS ZIP " followed directly by the transfer directory, and `suffix`
// (" HOST" for the hub's reply).
std::string PackCommandLine(std::string_view transfer_dir, std::string_view suffix = "");

}  // namespace kavro

#endif  // KAVRO_NODE_EXPORT_STAGING_H_
