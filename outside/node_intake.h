// UNCOMP-s's part in NODEUP3's rebuild of the message file.
//
// NODEUP3 runs, after UNCOMP-s:
//   echo Y |COpy ZMSMF.HUB /B + zmsmf.dat zmsmf.old >NUL
//   if exist ZMSMF.DAT del ZMSMF.DAT
//   ren zmsmf.old zmsmf.dat
// UNCOMP-s takes the reply's letters in itself, in front of ZMSMF.DAT, in
// the same journaled change that takes in the reply's game files, makes
// their baselines and removes the reply: a reply is then taken in once,
// whatever moment a run dies at. It leaves ZMSMF.HUB empty and zmsmf.old a
// second name of the message file, so that these three commands leave the
// message file as it is, and leave it whole even when the join fails.
#ifndef KAVRO_OUTSIDE_NODE_INTAKE_H_
#define KAVRO_OUTSIDE_NODE_INTAKE_H_

#include <string>
#include <vector>

#include "outside/journal.h"
#include "outside/zip_archive.h"

namespace kavro {

// A rebuild that died between its "del" and its "ren": the join takes the
// message file's place.
void FinishInterruptedJoin();

// ZMSMF.HUB empty and zmsmf.old a second name of ZMSMF.DAT (an empty file
// when there is no message file).
void PrepareNodeJoin();

// The steps that take a reply's extracted members (each whole under a
// temporary name, `aside`) in: game files in place with their baselines,
// the reply's letters in front of the message file, ZMSMF.HUB empty,
// zmsmf.old a second name of the new message file. False when a file for
// them cannot be written.
bool PlanReplyIntake(const ExtractionPlan& plan, const std::vector<std::string>& aside,
                     JournaledChange& change);

}  // namespace kavro

#endif  // KAVRO_OUTSIDE_NODE_INTAKE_H_
