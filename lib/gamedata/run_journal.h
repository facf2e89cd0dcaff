// What a site keeps about its exchange runs in progress, in the directory
// KAVRO.TMP\JOURNAL of its game directory. The stages and the outside
// commands share these names; outside/README.md tells who writes and who
// reads each one.
//
//   COMMIT    a change of several files that is written down before it is
//             made and finished by the next command that finds it
//             (outside/journal.h)
//   CUT       node: NODEUP2 has staged the outgoing letters and new players
//             and is about to cut ZMSMF.DAT down to the local letters
//   PACK.OK   node: no write has failed since COMPRESS NO began the packing
//   OUTBOX\   node: letters (n.OUT) and new players (n.IO) that have left
//             ZMSMF.DAT and NEWUSER.IO and wait for the next package
//   UNDO\     hub: the files of the game directory as they were when the
//             run in progress took its package in (UNDO.NEW while taken)
//   UNDO.OK   hub: no write has failed since that checkpoint was taken
//   APPLIED   hub: one line "<site> <SHA-256>" per package whose reply was
//             packed
// A file ending in .OK is removed by any write the disk refuses
// (platform/env.h), in whichever program or command of the run it happens.
#ifndef KAVRO_GAMEDATA_RUN_JOURNAL_H_
#define KAVRO_GAMEDATA_RUN_JOURNAL_H_

#include <string_view>

#include "platform/env.h"

namespace kavro {

constexpr std::string_view kJournalDir = env::kMarkerDirectory;  // "KAVRO.TMP\JOURNAL"
constexpr std::string_view kCommitJournal = "KAVRO.TMP\\JOURNAL\\COMMIT";
constexpr std::string_view kCutMarker = "KAVRO.TMP\\JOURNAL\\CUT";
constexpr std::string_view kPackIntactMarker = "KAVRO.TMP\\JOURNAL\\PACK.OK";
constexpr std::string_view kOutboxDir = "KAVRO.TMP\\JOURNAL\\OUTBOX";
constexpr std::string_view kOutboxLettersExtension = ".OUT";
constexpr std::string_view kOutboxPlayersExtension = ".IO";
constexpr std::string_view kCheckpointDir = "KAVRO.TMP\\JOURNAL\\UNDO";
constexpr std::string_view kCheckpointBeingTaken = "KAVRO.TMP\\JOURNAL\\UNDO.NEW";
constexpr std::string_view kCheckpointBeingRemoved = "KAVRO.TMP\\JOURNAL\\UNDO.DEL";
constexpr std::string_view kCheckpointIntactMarker = "KAVRO.TMP\\JOURNAL\\UNDO.OK";
constexpr std::string_view kAppliedPackages = "KAVRO.TMP\\JOURNAL\\APPLIED";

}  // namespace kavro

#endif  // KAVRO_GAMEDATA_RUN_JOURNAL_H_
