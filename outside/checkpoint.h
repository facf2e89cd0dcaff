// The hub's checkpoint: the files a hub run changes, as they were when
// UNCOMP took the run's package in. A run that does not finish (killed, a
// power cut, a full disk, an early end) is undone by the next UNCOMP, which
// then takes the same package in again, the way a database's rollback
// journal works. The package itself waits in the checkpoint until its reply
// is packed; COMPRESS ... HOST then notes it as applied and removes the
// checkpoint, in one journaled change (journal.h).
//
// KAVRO.TMP\JOURNAL\UNDO, made as UNDO.NEW and renamed once whole:
//   FILES      the saved files' bytes, one after another
//   MANIFEST   one line per file, LF ended:
//                F <DOS name> TAB <at> TAB <length>   a game-directory file that was
//                                                     there, its bytes in FILES
//                A <DOS name>                         one that was not
//                M <host directory>                   a directory whose files are
//                                                     all listed
//                S <host path> TAB <at> TAB <length>  a file of such a directory
//   (FILES and MANIFEST reach the disk before the checkpoint takes its name)
//   PACKAGE\   the package taken in, under its filed name (empty for a run
//              that found nothing filed)
// Beside it, UNDO.OK: the run has lost no write since (platform/env.h).
//
// KAVRO.TMP\JOURNAL\APPLIED: one line "<site> <SHA-256>" for every package
// whose reply was packed, so that the same bytes are never applied twice.
#ifndef KAVRO_OUTSIDE_CHECKPOINT_H_
#define KAVRO_OUTSIDE_CHECKPOINT_H_

#include <string>

#include "outside/journal.h"

namespace kavro {

bool CheckpointTaken();
bool CheckpointIntact();

// Takes the checkpoint and moves `package` (a host path, "" for none) into
// it. False, with nothing changed, when it cannot be taken.
bool TakeCheckpoint(const std::string& package);

// Puts every file back as the checkpoint holds it and marks the run intact
// again; false when a file cannot be put back.
bool RestoreCheckpoint();

// The package waiting in the checkpoint (a host path), "" when none.
std::string CheckpointPackage();

// Finishes what an interrupted TakeCheckpoint left: the package goes back
// where it was filed, the half-made checkpoint goes.
void ClearUnfinishedCheckpoint();

// Adds to `change` the steps that note the checkpoint's package as applied
// and remove the checkpoint. False when the applied list cannot be written.
bool CommitCheckpoint(JournaledChange& change);

// The end of a hub run that packs no reply (the older second stage): its
// package noted as applied and its checkpoint removed, unless it lost a write.
enum class HubRunEnd { kNoCheckpoint, kCommitted, kWriteLost, kNotCommitted };
HubRunEnd CommitHubRunWithoutReply();

// True when the bytes of the package at `package` (filed for `site`) are
// those of a package already applied.
bool AppliedBefore(const std::string& site, const std::string& package);

// The site a filed package is filed for: the extension of KAVRDATA.<site>.
std::string FiledSite(const std::string& package);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_CHECKPOINT_H_
