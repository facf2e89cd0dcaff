// The node's cut of its message file, finished wherever a run left it.
//
// NODEUP2 stages the outgoing letters (KAVRO.TMP\ZMSMF.OUT) and the new
// players (KAVRO.TMP\NEWUSER.IO), writes the marker CUT once both stand
// there whole (lib/gamedata/run_journal.h), and then cuts ZMSMF.DAT down to
// the local letters (DEL ZMSMF.DAT, REN ZMSMF.IN ZMSMF.DAT). From the marker
// on, the staged letters and players have left the game's files, whatever
// moment the run dies at: FinishNodeCut puts the local letters in the
// message file's place, takes the staged players out of NEWUSER.IO and moves
// both into the outbox, where they wait for the next package. Every command
// that packs or takes in at a node calls it first; each of its steps can be
// done again without harm.
#ifndef KAVRO_OUTSIDE_NODE_CUT_H_
#define KAVRO_OUTSIDE_NODE_CUT_H_

#include <string>
#include <vector>

namespace kavro {

// False when a pending cut could not be finished (the disk refused a step);
// the marker then stays for the next command.
bool FinishNodeCut();

// The outbox's files (host paths), oldest first.
struct Outbox {
  std::vector<std::string> letters;
  std::vector<std::string> players;
};
Outbox ReadOutbox();

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_NODE_CUT_H_
